#pragma once
// The page at /: plain files built into the program, nothing fetched from
// anywhere else. Only these names are served; no path reaches the disk.
#include <QByteArray>

#include <optional>

namespace remote {

struct TPageFile {
    QByteArray ContentType;
    QByteArray Body;
};

std::optional<TPageFile> PageFile(const QByteArray &path);

} // namespace remote
