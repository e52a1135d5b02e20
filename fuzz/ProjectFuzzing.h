#pragma once
// What the project fuzzers share: a project read from memory as Open reads a
// file, with the window's defaults for keys a channel's section lacks.
#include "platform/IniFile.h"
#include "project/core/ProjectFormat.h"

#include <QByteArray>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace projectfuzz {

constexpr std::int32_t DefaultDuration = 1;
constexpr std::int32_t DefaultDelay = 0;

[[noreturn]] inline void fail(const char *target, const char *what)
{
    std::fprintf(stderr, "%s: %s\n", target, what);
    std::abort();
}

inline TIniFile fromBytes(const QString &name, const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    return TIniFile(name, lpt::profile::FileContents {lpt::profile::FileState::Loaded, bytes});
}

inline TProjectRead read(const TIniFile &ini)
{
    return project::ReadProject(ini, DefaultDuration, DefaultDelay);
}

} // namespace projectfuzz
