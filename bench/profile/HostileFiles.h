#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace profilebench {

// Files of about 10 MB that no program wrote, each stressing one part of
// the loader: line count, section count, line length, odd bytes, encodings.
struct HostileFile {
    const char *name;
    QByteArray (*make)();
};

const std::vector<HostileFile> &hostileFiles();
constexpr qsizetype kHostileSize = 10 * 1000 * 1000;

// A scratch directory for the benchmark files: $LPT_BENCH_DIR or the system's
// temporary directory, removed when the program ends.
QString benchDir();
// Writes the bytes to a file in benchDir() once and returns its path.
QString benchFile(const QString &name, const QByteArray &bytes);

} // namespace profilebench
