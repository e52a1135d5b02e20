#pragma once
// A pipe whose two ends the test holds: to read what a writer wrote, to
// stall the writer (the buffer full), or to close the reader's end.
#include <gtest/gtest.h>

#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace clitest {

class Pipe {
public:
    Pipe() { EXPECT_EQ(::pipe2(m_ends, O_CLOEXEC), 0); }
    ~Pipe()
    {
        CloseReader();
        CloseWriter();
    }
    Pipe(const Pipe &) = delete;
    Pipe &operator=(const Pipe &) = delete;

    int Reader() const { return m_ends[0]; }
    int Writer() const { return m_ends[1]; }
    void CloseReader() { close(0); }
    void CloseWriter() { close(1); }

    // Fills the pipe's buffer: the next write blocks.
    void Fill()
    {
        ::fcntl(Writer(), F_SETFL, O_NONBLOCK);
        const std::string block(4096, 'x');
        while (::write(Writer(), block.data(), block.size()) > 0) { }
        while (::write(Writer(), block.data(), 1) > 0) { }
        ::fcntl(Writer(), F_SETFL, 0);
    }

    // Everything until the writer's end is closed, the filler left out.
    std::string ReadAll() const
    {
        std::string text;
        char buffer[4096];
        for (ssize_t got; (got = ::read(Reader(), buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<std::size_t>(got));
        return text.substr(
            text.find_first_not_of('x') == std::string::npos ? text.size() : text.find_first_not_of('x'));
    }

private:
    void close(int end)
    {
        if (m_ends[end] >= 0)
            ::close(m_ends[end]);
        m_ends[end] = -1;
    }
    int m_ends[2] {-1, -1};
};

} // namespace clitest
