#pragma once
// The open and save dialogs, behind a seam with a "next file name" for tests.
#include <QString>
#include <QStringList>

class QWidget;

namespace FileDialog {

// An empty result means the user cancelled.
QString GetOpenFileName(QWidget *parent, const QString &filter);
// defaultExtension is appended to a name typed without one; fileName is offered.
QString GetSaveFileName(
    QWidget *parent, const QString &filter, const QString &defaultExtension, const QString &fileName);

struct Request {
    bool save;
    QString filter;
    QString defaultExtension;
    QString fileName;
};

// Test seam: in test mode no dialog is shown; each takes the next queued
// name ("" = cancelled; an empty queue cancels) and is recorded.
void setTestMode(bool on);
void setNextFileName(const QString &name);
QList<Request> takeRequests();

} // namespace FileDialog
