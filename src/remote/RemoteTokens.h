#pragma once
// The two access tokens of the remote page and API: one that reads, one that
// reads and commands. Each lives in a file of its own that only its owner can
// read, in a folder only its owner can enter; they are made at the first
// serve from the system's random source. A file or folder that others could
// read is refused: a token that may have been seen protects nothing.
#include <QByteArray>
#include <QString>

namespace remote {

struct TTokens {
    QByteArray Control;
    QByteArray View;
    QString Error; // why nothing may be served; the tokens are empty then
};

// $XDG_CONFIG_HOME/lpt-channels, else ~/.config/lpt-channels.
QString TokenFolder();

// Reads both tokens from `folder`, making the folder (0700) and a missing
// token file (0600) first. Never puts a token into the error text.
TTokens LoadOrCreateTokens(const QString &folder);

// `bytes` bytes from the system's random source, as lower-case hex.
QByteArray RandomHex(int bytes);

// Compares two secrets in a time that says nothing of where they differ or
// how long either is.
bool SameSecret(const QByteArray &given, const QByteArray &expected);

} // namespace remote
