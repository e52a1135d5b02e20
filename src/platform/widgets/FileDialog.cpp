#include "platform/widgets/FileDialog.h"

#include "platform/FileNames.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>

#include <deque>

using namespace Qt::StringLiterals;

namespace {

struct TestState {
    bool on = false;
    std::deque<QString> names;
    QList<FileDialog::Request> requests;
};

TestState &state()
{
    static TestState s;
    return s;
}

QString answerFromQueue(const FileDialog::Request &request)
{
    TestState &s = state();
    // Recorded before the queue is examined, so a dialog that counts as cancelled for want of a
    // name is listed too.
    s.requests.append(request);
    if (s.names.empty())
        return {};
    QString name = s.names.front();
    s.names.pop_front();
    return name;
}

QString runDialog(QWidget *parent, const FileDialog::Request &request)
{
    // Qt's own dialog: it follows the program's Russian translation everywhere.
    QFileDialog dialog(parent ? parent : QApplication::activeWindow());
    dialog.setObjectName(request.save ? u"SaveDialog1"_s : u"OpenDialog1"_s);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilter(request.filter);
    if (request.save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // An existing file is accepted without a question, so a caller that wants one must ask it.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        dialog.setDefaultSuffix(request.defaultExtension);
        if (!request.fileName.isEmpty())
            dialog.selectFile(request.fileName);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::AnyFile); // the chosen file need not exist
    }
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

} // namespace

namespace FileDialog {

// The dialog lists names as Qt converts them, with U+FFFD for every byte
// that is no UTF-8: the file the user picked is found by that form.
QString GetOpenFileName(QWidget *parent, const QString &filter)
{
    const Request request {false, filter, {}, {}};
    return lpt::filenames::fromShownName(state().on ? answerFromQueue(request) : runDialog(parent, request));
}

QString GetSaveFileName(
    QWidget *parent, const QString &filter, const QString &defaultExtension, const QString &fileName)
{
    const Request request {true, filter, defaultExtension, fileName};
    if (!state().on)
        return lpt::filenames::fromShownName(runDialog(parent, request));
    QString name = answerFromQueue(request);
    // The dialog appends the default extension to a name typed without one.
    if (!name.isEmpty() && QFileInfo(name).suffix().isEmpty())
        name += u'.' + defaultExtension;
    return lpt::filenames::fromShownName(name);
}

void setTestMode(bool on)
{
    TestState &s = state();
    s.on = on;
    s.names.clear();
    s.requests.clear();
}

void setNextFileName(const QString &name)
{
    state().names.push_back(name);
}

QList<Request> takeRequests()
{
    return std::exchange(state().requests, {});
}

} // namespace FileDialog
