/*
 * Looks a request path up in a fixed table and returns the matching resource with its content
 * type. The match is exact, so a path outside the table yields nothing and is never used as a file
 * name.
 */
#include "remote/RemotePage.h"

#include <QFile>
#include <QString>

#include <array>

using namespace Qt::StringLiterals;

// Resources of a static library are registered by the code that uses them.
static void registerPageResources()
{
    Q_INIT_RESOURCE(remote);
}

namespace remote {

namespace {

struct Entry {
    const char *Path;
    const char *Resource;
    const char *ContentType;
};

constexpr std::array<Entry, 4> Files {{
    {"/", ":/remote/page/index.html", "text/html; charset=utf-8"},
    {"/index.html", ":/remote/page/index.html", "text/html; charset=utf-8"},
    {"/app.js", ":/remote/page/app.js", "text/javascript; charset=utf-8"},
    {"/style.css", ":/remote/page/style.css", "text/css; charset=utf-8"},
}};

} // namespace

std::optional<TPageFile> PageFile(const QByteArray &path)
{
    // The initialiser of a function-local static runs once, at the first call, so the resources
    // are registered before a ":/remote" name is opened.
    static const bool registered = [] {
        registerPageResources();
        return true;
    }();
    (void)registered;
    for (const Entry &entry : Files) {
        if (path != entry.Path)
            continue;
        QFile file(QString::fromLatin1(entry.Resource));
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return TPageFile {entry.ContentType, file.readAll()};
    }
    return std::nullopt;
}

} // namespace remote
