#pragma once
// Files and descriptors the library touches without ever waiting on them: a
// FIFO named where a file is meant has no reader, and a standard error
// nobody reads is full. The library promises never to hang the program, so
// such a file is refused and such a line dropped.

#include <string>

namespace inpout32 {

// Opens `path` for writing with `flags` (O_APPEND, O_CREAT, O_TRUNC) and mode
// 0644. Only a regular file is opened: anything else (a FIFO, a device, a
// socket) is refused before it is opened, and once more after, for one that
// took its place meanwhile. Returns the descriptor, or -1 with `why` set
// (kNotRegular or the system's reason).
int openRegularForWriting(const std::string &path, int flags, std::string &why);
inline constexpr const char *kNotRegular = "not a regular file";

// Writes `text` to `fd` if that can be done at once: a regular file as
// usual, a pipe, terminal or socket without waiting for its reader. What
// cannot go at once is dropped. Never raises SIGPIPE.
void writeWithoutWaiting(int fd, const std::string &text);

} // namespace inpout32
