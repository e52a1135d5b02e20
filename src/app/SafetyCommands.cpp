// The window's side of the emergency stop, the pulse and the inputs: «Включить
// на…» and «Сбросить аварийный стоп» give the session one command each, as
// the page and the runner do; panel 1 and the caption say «Аварийный стоп»
// while it holds. The inputs' presses reach the session as clicks do, and
// what it says of them (a press refused, an input lost) goes to panel 2.
#include "app/Lpt.h"

#include "platform/widgets/Application.h"
#include "platform/widgets/MessageBox.h"
#include "platform/widgets/TListView.h"

#include <QAction>
#include <QInputDialog>
#include <QMenu>

using namespace Qt::StringLiterals;

namespace {

constexpr int DefaultPulseSeconds = 10;

std::optional<int> askInDialog(QWidget *parent, int channel)
{
    bool ok = false;
    const int seconds = QInputDialog::getInt(parent, u"Включить на…"_s,
        u"Канал %1: на сколько секунд включить (от %2 до %3)"_s.arg(channel)
            .arg(TRunSession::PulseSecondsMin)
            .arg(TRunSession::PulseSecondsMax),
        DefaultPulseSeconds, TRunSession::PulseSecondsMin, TRunSession::PulseSecondsMax, 1, &ok);
    return ok ? std::optional<int>(seconds) : std::nullopt;
}

} // namespace

void TMainForm::CreateSafetyCommands()
{
    // Beside On and Off, and enabled with them.
    ItemPulse = new QAction(u"Включить на…"_s, this);
    ItemPulse->setObjectName(u"ItemPulse"_s);
    const QList<QAction *> items = MenuCommands->actions();
    const qsizetype off = items.indexOf(ItemOff);
    MenuCommands->insertAction(off >= 0 && off + 1 < items.size() ? items[off + 1] : nullptr, ItemPulse);
    ItemPulse->setEnabled(ItemOn->isEnabled());
    connect(ItemOn, &QAction::enabledChanged, ItemPulse, &QAction::setEnabled);
    connect(ItemPulse, &QAction::triggered, this, [this] { Application::Guarded([this] { ItemPulseClick(); }); });

    ItemResetEmergencyStop = new QAction(u"Сбросить аварийный стоп"_s, this);
    ItemResetEmergencyStop->setObjectName(u"ItemResetEmergencyStop"_s);
    MenuCommands->insertAction(nullptr, ItemResetEmergencyStop);
    ItemResetEmergencyStop->setEnabled(false);
    connect(ItemResetEmergencyStop, &QAction::triggered, this,
        [this] { Application::Guarded([this] { ItemResetEmergencyStopClick(); }); });

    // After the run's own handler: panel 1 says the stop over what the run's end put there.
    connect(&Session, &TRunSession::StateChanged, this, [this, held = false](const TRunSnapshot &snapshot) mutable {
        Application::Guarded([&] {
            ItemResetEmergencyStop->setEnabled(snapshot.WhyNot(TRunCommand::ResetEmergencyStop).Allowed());
            if (snapshot.Emergency.Held)
                SetStatus(1, u"Аварийный стоп"_s);
            else if (held && snapshot.State == TRunState::Stopped)
                SetStatus(1, u"Редактирование"_s);
            if (held != snapshot.Emergency.Held)
                setWindowTitle(CaptionText());
            held = snapshot.Emergency.Held;
        });
    });

    if (ModuleOutputs.Inputs) {
        InputCommands = std::make_unique<TInputCommands>(Session, *ModuleOutputs.Inputs);
        connect(InputCommands.get(), &TInputCommands::Said, this,
            [this](const QString &text) { Application::Guarded([&] { SetStatus(2, text); }); });
    }
}

void TMainForm::ItemPulseClick()
{
    const int row = ListView1->Selected();
    if (row < 0)
        return;
    const int channel = ListView1->Caption(row).toInt();
    const std::optional<int> seconds = AskPulseSeconds ? AskPulseSeconds(this, channel) : askInDialog(this, channel);
    if (!seconds)
        return;
    if (const TWhyNot why = Session.PerformPulse(channel, *seconds); !why.Allowed())
        MessageBox::ShowPlain(why.Text);
}

void TMainForm::ItemResetEmergencyStopClick()
{
    if (const TWhyNot why = Session.Perform(TRunCommand::ResetEmergencyStop); !why.Allowed())
        MessageBox::ShowPlain(why.Text);
}
