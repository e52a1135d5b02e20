#pragma once
// Files and folders whose names hold bytes that are no UTF-8. Qt spells such
// a name with U+FFFD and cannot open or remove it, so these are made, read
// and removed by their bytes; a temporary folder of Qt's holding one could
// not be cleaned up otherwise.
#include <QByteArray>
#include <QList>

#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rawnames {

inline bool writeFile(const QByteArray &path, const QByteArray &bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == ssize_t(bytes.size());
    return ::close(fd) == 0 && written;
}

inline QByteArray readFile(const QByteArray &path)
{
    QByteArray bytes;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    char buffer[4096];
    for (ssize_t n = 0; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, n);
    if (fd >= 0)
        ::close(fd);
    return bytes;
}

// The names in a folder as the system gives them, "." and ".." left out.
inline QList<QByteArray> entries(const QByteArray &folder)
{
    QList<QByteArray> names;
    DIR *dir = ::opendir(folder.constData());
    while (const dirent *entry = dir ? ::readdir(dir) : nullptr) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    if (dir)
        ::closedir(dir);
    return names;
}

// A file made with the given bytes, removed with the object.
class File {
public:
    File(QByteArray path, const QByteArray &bytes) : m_path(std::move(path)), m_made(writeFile(m_path, bytes)) { }
    ~File() { ::unlink(m_path.constData()); }
    File(const File &) = delete;
    File &operator=(const File &) = delete;

    bool made() const { return m_made; }
    const QByteArray &path() const { return m_path; }
    QByteArray read() const { return readFile(m_path); }

private:
    QByteArray m_path;
    bool m_made;
};

// An empty folder, removed with the object (once what is in it has gone).
class Folder {
public:
    explicit Folder(QByteArray path) : m_path(std::move(path)), m_made(::mkdir(m_path.constData(), 0755) == 0) { }
    ~Folder() { ::rmdir(m_path.constData()); }
    Folder(const Folder &) = delete;
    Folder &operator=(const Folder &) = delete;

    bool made() const { return m_made; }
    const QByteArray &path() const { return m_path; }

private:
    QByteArray m_path;
    bool m_made;
};

} // namespace rawnames
