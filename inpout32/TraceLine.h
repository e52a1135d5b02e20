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
//
// A line is written whole or not at all: a write the file refuses (a full
// disk, a file size limit) ends the trace there, and the part of a line cut
// short is taken back, so the file holds whole lines, all of them up to the
// first one missing, and never a stub that a later line would complete into
// a well-formed wrong one.
class TraceFile {
public:
    TraceFile() = default;
    ~TraceFile();
    TraceFile(const TraceFile &) = delete;
    TraceFile &operator=(const TraceFile &) = delete;

    // Returns why not ("" when open).
    std::string open(const std::string &path);
    bool isOpen() const { return m_fd >= 0; }
    // "" when the line was written or nothing is traced; else why the trace
    // ended with this line ("PATH: reason"), said once, as it is closed.
    std::string append(const std::string &line);

private:
    void takeBack(std::size_t written);

    int m_fd = -1;
    std::string m_path;
};

} // namespace inpout32
