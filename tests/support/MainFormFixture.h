#pragma once
// Builds the program's windows offscreen the way the program entry does, with
// a recording Out32 in place of the port library, a recording sleep in place
// of the clock's pauses, a driven timer clock, and answered message boxes and
// file dialogs. Nothing in a test waits for real time or a person.
#include "app/Lpt.h"
#include "app/Program.h"
#include "support/PortRecorder.h"

#include <gtest/gtest.h>

#include <QString>

#include <vector>

class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the windows; the port library is the recording fake unless a
    // test registered another before.
    void createForms(const QStringList &parameters = {});
    TMainForm &form() { return *m_forms.MainForm; }
    TFormNew &formNew() { return *m_forms.FormNew; }
    TFormChange &formChange() { return *m_forms.FormChange; }

    // A project of the given rows (duration, start-after, delay, active) as
    // if loaded: written to a temporary .lpt file and opened with LoadProject.
    struct Row {
        int duration;
        int startAfter;
        int delay;
        int active;
    };
    QString writeProjectFile(const std::vector<Row> &rows, const QString &name = QStringLiteral("project.lpt"));
    void loadRows(const std::vector<Row> &rows);
    QString tempPath(const QString &name) const;

    // Usable by the user: the command's own availability and its group's.
    static bool usable(const QAction *action);
    // Runs the posted events (queued ticks, the command-line message).
    static void processEvents();

    TProgramForms m_forms;

private:
    QString m_tempDir;
};
