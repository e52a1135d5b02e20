/*
 * Carries the program from its arguments to its exit code. RunProgram sets the language and font,
 * has CreateForms read the arguments and build the main window with its dialogs, then runs the
 * event loop unless start-up has already ended the program. The order matters: the main window
 * comes before the dialogs it owns, and --live, --serve and --mqtt act on a window that already
 * exists.
 */
#include "app/Program.h"

#include "app/Lpt.h"
#include "app/project/Change.h"
#include "app/project/NameDialog.h"
#include "app/project/New.h"
#include "platform/widgets/Application.h"

#include <QAction>
#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

using namespace Qt::StringLiterals;

// Defaulted here and not in the header, since unique_ptr needs the complete TMainForm to delete it
// and the header only declares the class.
TProgramForms::TProgramForms() = default;
TProgramForms::TProgramForms(TProgramForms &&) noexcept = default;
TProgramForms &TProgramForms::operator=(TProgramForms &&) noexcept = default;
TProgramForms::~TProgramForms() = default;

TWindowArguments ParseWindowArguments(const QStringList &arguments)
{
    TWindowArguments window;
    // After "--" every argument is a name, "--live" too.
    const qsizetype names = arguments.indexOf(u"--"_s);
    // Without a "--" names is -1, and mid(0, -1) takes the whole list.
    window.Parameters = arguments.mid(0, names);
    // Runs before the value options are read, so a separate --live is never taken as the value of
    // one.
    window.Live = window.Parameters.removeAll(u"--live"_s) > 0;
    // A value option takes the next argument ("--outputs FILE") or its own
    // tail ("--outputs=FILE"); given without a value it is still given.
    const auto takeValue = [&window](qsizetype i, const QString &name, QString &value) {
        // A reference into the list, so value must be filled before remove() shifts the entries.
        const QString &argument = window.Parameters[i];
        if (argument == name) {
            // The list {--outputs, a, p} at i = 0 gives the value a and leaves {p}; {--outputs}
            // alone gives an empty value.
            const bool hasNext = i + 1 < window.Parameters.size();
            value = hasNext ? window.Parameters[i + 1] : QString();
            window.Parameters.remove(i, hasNext ? 2 : 1);
            return true;
        }
        if (argument.startsWith(name + u'=')) {
            value = argument.mid(name.size() + 1);
            window.Parameters.remove(i);
            return true;
        }
        return false;
    };
    // i moves on only past a parameter that is kept; after a removal the next one already stands
    // at i.
    for (qsizetype i = 0; i < window.Parameters.size();) {
        if (takeValue(i, u"--outputs"_s, window.OutputsFile))
            continue;
        if (takeValue(i, u"--serve"_s, window.Serve)) {
            window.ServeGiven = true;
            continue;
        }
        if (takeValue(i, u"--mqtt"_s, window.MqttFile))
            continue;
        if (QString host; takeValue(i, u"--serve-host"_s, host)) {
            window.ServeHosts << host;
            continue;
        }
        ++i;
    }
    if (names >= 0)
        window.Parameters += arguments.mid(names + 1);
    return window;
}

TProgramForms CreateForms(const QStringList &arguments)
{
    const TWindowArguments window = ParseWindowArguments(arguments);
    Application::SetTitle(u"Каналы"_s);
    TProgramForms forms;
    forms.MainForm = std::make_unique<TMainForm>(window.Parameters, nullptr, window.OutputsFile);
    // trigger() runs the item's click handler as a user's choice would; setChecked() would only
    // set the mark.
    if (window.Live)
        forms.MainForm->ItemLive->trigger();
    if (window.ServeGiven && !forms.MainForm->StartupFailed())
        forms.MainForm->StartServing(window.Serve, window.ServeHosts);
    if (!window.MqttFile.isEmpty() && !forms.MainForm->StartupFailed())
        forms.MainForm->StartMqtt(window.MqttFile);
    forms.FormNew = new TFormNew(forms.MainForm.get(), forms.MainForm.get());
    forms.FormChange = new TFormChange(forms.MainForm.get(), forms.MainForm.get());
    forms.MainForm->FormNew = forms.FormNew;
    forms.MainForm->FormChange = forms.FormChange;
    forms.FormName = new TFormName(forms.MainForm.get(), forms.MainForm.get());
    forms.MainForm->FormName = forms.FormName;
    return forms;
}

void InstallRussianTranslation(QApplication &app)
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    auto *translator = new QTranslator(&app);
    // If the file cannot be loaded the translator is not installed, and Qt's own texts stay
    // untranslated.
    if (translator->load(
            QLocale(QLocale::Russian), u"qtbase"_s, u"_"_s, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
}

void InstallProgramFont(QApplication &)
{
    // The old layout was drawn for "MS Sans Serif" 8 pt. Liberation Sans has
    // nearly its metrics, so the fixed widths of the columns and status panels
    // still hold their texts; DejaVu Sans runs wider and is only the fallback.
    QFont font(u"MS Sans Serif"_s, 8);
    font.setFamilies({u"MS Sans Serif"_s, u"Liberation Sans"_s, u"DejaVu Sans"_s});
    font.setStyleHint(QFont::SansSerif);
    QApplication::setFont(font);
}

int RunProgram(QApplication &app, const QStringList &arguments)
{
    int result = 0;
    Application::Guarded([&] {
        InstallRussianTranslation(app);
        InstallProgramFont(app);
        TProgramForms forms = CreateForms(arguments.mid(1));
        // Start-up ended it before the window was shown: no loop to run.
        if (Application::Terminated()) {
            result = Application::TerminateExitCode();
            return;
        }
        forms.MainForm->show();
        // forms lives until the loop ends, so the windows are destroyed while app still exists.
        result = QApplication::exec();
    });
    return result;
}
