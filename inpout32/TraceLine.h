#pragma once

#include <cstdint>
#include <string>

namespace inpout32 {

// "MICROSECONDS ADDRESS VALUE\n", all decimal; address and value exactly as
// the caller passed them (signed, as Out32 takes them).
std::string formatTraceLine(std::uint64_t microseconds, int address, int value);

// The INPOUT32_TRACE file: opened for appending, one write() per line, so
// every line is on disk (and in order) as soon as Out32 returns, even when
// several processes share the file.
class TraceFile {
public:
    TraceFile() = default;
    ~TraceFile();
    TraceFile(const TraceFile &) = delete;
    TraceFile &operator=(const TraceFile &) = delete;

    // Returns why not ("" when open).
    std::string open(const std::string &path);
    bool isOpen() const { return m_fd >= 0; }
    void append(const std::string &line);

private:
    int m_fd = -1;
};

} // namespace inpout32
