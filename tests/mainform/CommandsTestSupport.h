#pragma once
// Helpers shared by the tests of the commands, the status bar, the project
// file, Open/Save/Save As and the window's close: file bytes, the New project
// dialog driven as a user drives it, and a guard that no modal dialog outlives.
#include "support/MainFormFixture.h"
#include "support/ProjectRecords.h"

#include "app/project/New.h"
#include "platform/widgets/TCSpinEdit.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace commandstest {

// The fixture with its helpers public, so that tables of cases can hold
// functions that set the window up.
class CommandsFixture : public MainFormTest {
public:
    using ProjectRow = MainFormTest::Row;
    using ProjectRows = std::vector<ProjectRow>;
    using MainFormTest::createForms;
    using MainFormTest::form;
    using MainFormTest::loadRows;
    using MainFormTest::processEvents;
    using MainFormTest::tempPath;
    using MainFormTest::usable;
    using MainFormTest::writeProjectFile;
};

inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

inline void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

// Rejects whatever modal dialog is still open after a while, so that a failing
// test ends instead of hanging. A passing test never waits for it.
class ModalGuard {
public:
    ModalGuard()
    {
        m_timer.setInterval(3000);
        QObject::connect(&m_timer, &QTimer::timeout, [] {
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                ADD_FAILURE() << "a modal dialog was left open: " << dialog->objectName().toStdString();
                dialog->reject();
            }
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
};

// Acts on the modal dialog that the next command opens; the action must close
// it, and when it does not the dialog is rejected.
inline void onNextModal(std::function<void(QDialog &)> action)
{
    QTimer::singleShot(0, [action = std::move(action)] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no modal dialog is open";
            return;
        }
        action(*dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
}

// The New project dialog filled in and confirmed with Enter.
inline void confirmNewProject(int count, int duration = 1, int delay = 0)
{
    onNextModal([=](QDialog &dialog) {
        auto *formNew = qobject_cast<TFormNew *>(&dialog);
        if (!formNew) {
            ADD_FAILURE() << "the open dialog is not the New project dialog";
            return;
        }
        formNew->CSpinEdit1->setValue(count);
        formNew->CSpinEdit2->setValue(duration);
        formNew->CSpinEdit3->setValue(delay);
        QTest::keyClick(formNew->BitBtn1, Qt::Key_Return);
    });
}

using projecttest::crlf;

} // namespace commandstest
