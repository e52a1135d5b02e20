#pragma once
// Runs a piece of a test as an ordinary user, so that permission bits hold
// whoever runs the tests: as root (CI) the piece runs in a child process that
// has changed to the user nobody; as anyone else it runs in a child as that
// same user. The parent sets the scene and checks the outcome, the child only
// does the one thing under test and reports what it saw as text.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <string>

#include <sys/types.h>

namespace unprivileged {

struct User {
    uid_t uid;
    gid_t gid;
};

// The user the child runs as.
User user();

// What the child reported: its text, or why there is none.
struct Outcome {
    bool ran = false; // the child ran as the user and returned normally
    std::string report; // what it returned, or what went wrong
};

// Runs fn in a forked child as user(). fn must not use the test framework's
// assertions (they would stay in the child); an exception is reported as
// text. The child ends with _exit, running no destructors of the parent's.
Outcome run(const std::function<std::string()> &fn);

// A scratch directory that belongs to user(), under a temporary directory
// that user can reach. Everything in it goes when the object does, whatever
// the child left, modes included.
class Dir {
public:
    Dir();
    ~Dir();
    Dir(const Dir &) = delete;
    Dir &operator=(const Dir &) = delete;

    bool isValid() const { return m_dir.isValid(); }
    QString root() const { return m_dir.path(); }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // Writes the file and gives it to user() (and to its group).
    void write(const QString &name, const QByteArray &bytes, mode_t mode = 0644) const;
    QByteArray read(const QString &name) const;
    // Names in the directory (or in a folder of it), hidden ones included.
    QStringList entries(const QString &folder = QString()) const;
    // Changes the mode of a file or directory in it (an empty name: the
    // directory itself); cleanup opens everything up again.
    void chmod(const QString &name, mode_t mode) const;

private:
    QTemporaryDir m_dir;
};

} // namespace unprivileged
