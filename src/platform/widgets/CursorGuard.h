#pragma once
// The hourglass for operations on the whole table, restored on every way out.
#include <QGuiApplication>

class TCursorGuard {
public:
    TCursorGuard() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TCursorGuard() { QGuiApplication::restoreOverrideCursor(); }
    TCursorGuard(const TCursorGuard &) = delete;
    TCursorGuard &operator=(const TCursorGuard &) = delete;
};
