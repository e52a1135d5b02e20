#pragma once
// The program entry's steps, shared by main() and the tests: the title, the
// main window, then the two dialogs that live as long as it.
#include <QStringList>

#include <memory>

class QApplication;
class TFormChange;
class TFormName;
class TFormNew;
class TMainForm;

struct TProgramForms {
    std::unique_ptr<TMainForm> MainForm;
    TFormNew *FormNew = nullptr; // owned by MainForm
    TFormChange *FormChange = nullptr; // owned by MainForm
    TFormName *FormName = nullptr; // owned by MainForm
    TProgramForms();
    TProgramForms(TProgramForms &&) noexcept;
    TProgramForms &operator=(TProgramForms &&) noexcept;
    ~TProgramForms();
};

// What the command line asks of the window. "--live", wherever it stands
// before a "--", checks "Прогон на плате" at start-up; "--outputs FILE" (or
// "--outputs=FILE") drives the relay modules of that outputs file in place
// of the board; "--serve [ADDRESS:]PORT" (or "--serve=...") serves the
// remote page, "--serve-host NAME" (repeated, or a comma list) names more
// names it answers to; the other arguments are the parameters, the first of them the
// project file ("--" itself is left out: a name that begins with a dash
// comes after it).
struct TWindowArguments {
    QStringList Parameters;
    bool Live = false;
    QString OutputsFile;
    bool ServeGiven = false;
    QString Serve; // as given; may name no address, which the window says
    QStringList ServeHosts; // each "--serve-host" as given
    QString MqttFile; // "--mqtt FILE"; empty for no broker
};
TWindowArguments ParseWindowArguments(const QStringList &arguments);

// Steps 2 and 3 of the entry: the application title, the main window and the
// dialogs, for the program's arguments (without the program's own name).
TProgramForms CreateForms(const QStringList &arguments);

// The user interface speaks Russian, Qt's own buttons and dialogs included.
void InstallRussianTranslation(QApplication &app);
void InstallProgramFont(QApplication &app);

// arguments: the program's, its own name first, every one as the file
// system names it (platform/FileNames.h), so that any file can be opened.
int RunProgram(QApplication &app, const QStringList &arguments);
