// The remote page and API over the window's run: a remote command is given
// through the window's own handlers, exactly as its button or menu item
// gives it, and only while that button or item is enabled; the caption and
// About say that the page is served, and a menu item copies its address.
#include "app/Lpt.h"
#include "app/OutputsTexts.h"

#include "platform/widgets/Application.h"
#include "platform/widgets/MessageBox.h"
#include "platform/widgets/TDrawGrid.h"
#include "platform/widgets/TListView.h"
#include "remote/RemoteServer.h"
#include "remote/ServeHosts.h"
#include "remote/SessionRemote.h"
#include "timetable/ResultListRows.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QMenu>

using namespace Qt::StringLiterals;

namespace {

QString unavailable(const QAction *item)
{
    return u"Команда «%1» в окне программы сейчас недоступна."_s.arg(item->text().remove(u'&'));
}

} // namespace

bool TMainForm::StartServing(const QString &given, const QStringList &hosts)
{
    std::optional<remote::TServeAddress> address = remote::ParseServeAddress(given);
    if (!address) {
        MessageBox::ShowPlain(remote::ServeAddressError(given));
        return false;
    }
    QString hostsError;
    const std::optional<QStringList> names = remote::ParseServeHosts(hosts, hostsError);
    if (!names) {
        MessageBox::ShowPlain(hostsError);
        return false;
    }
    address->Hosts = *names;
    remote::TTokens tokens = remote::LoadOrCreateTokens(remote::TokenFolder());
    if (!tokens.Error.isEmpty()) {
        MessageBox::ShowPlain(tokens.Error);
        return false;
    }

    TRemoteFrontEnd frontEnd;
    frontEnd.Project
        = [this] { return SaveDialog1.FileName.isEmpty() ? QString() : QFileInfo(SaveDialog1.FileName).fileName(); };
    frontEnd.Lamps = [this] { return ChannelStates; };
    frontEnd.ChannelCount = [this] { return static_cast<int>(ChannelCount); };
    frontEnd.Timetable = [this] { return ReadResultRows(*ListView2); };
    frontEnd.Refusal = [this](TRemoteCommand command, int) -> QString {
        // A dialog the user has open takes the window's commands too, but
        // Stop and All off: they only switch off, and the window behind the
        // dialog shows what they did.
        const bool switchesOff = command == TRemoteCommand::Stop || command == TRemoteCommand::AllOff;
        if (!switchesOff && QApplication::activeModalWidget())
            return u"В окне программы открыт диалог; команды ждут, пока его закроют."_s;
        switch (command) {
        case TRemoteCommand::Start:
            if (!ItemRun->isEnabled())
                return Session.Running() ? Session.WhyNotStart() : u"Расписание не построено: сначала «Построить»."_s;
            if (!Session.Running() && ListView2->Count() == 0)
                return u"Расписание пусто."_s;
            return {};
        case TRemoteCommand::Pause:
            return ItemPause->isEnabled() ? QString() : Session.WhyNotPause();
        case TRemoteCommand::Stop:
            return ItemStop->isEnabled() ? QString() : Session.WhyNotStop();
        case TRemoteCommand::AllOff:
            return N6->isEnabled() ? QString() : unavailable(N6);
        case TRemoteCommand::ChannelOn:
        case TRemoteCommand::ChannelOff:
            // Outside a run any channel of the table, as selecting its row and On would.
            return Session.Running() ? Session.WhyNotSwitchChannel(0) : QString();
        }
        return {};
    };
    frontEnd.Give = [this](TRemoteCommand command, int channel) {
        Application::Guarded([&] {
            switch (command) {
            case TRemoteCommand::Start:
                ItemRunClick();
                break;
            case TRemoteCommand::Pause:
                ItemPauseClick();
                break;
            case TRemoteCommand::Stop:
                ItemStopClick();
                break;
            case TRemoteCommand::AllOff:
                N6->trigger();
                break;
            case TRemoteCommand::ChannelOn:
            case TRemoteCommand::ChannelOff: {
                // As On and Off do for the selected row.
                const bool on = command == TRemoteCommand::ChannelOn;
                ChannelStates[static_cast<std::size_t>(channel)] = on ? csOn : csOff;
                DrawGrid1->Repaint();
                Session.SwitchChannel(channel, on);
                break;
            }
            }
        });
    };
    auto run = std::make_unique<TSessionRemote>(Session, std::move(frontEnd));
    auto server = std::make_unique<remote::TRemoteServer>(*run, std::move(tokens));
    if (const QString error = server->Listen(*address); !error.isEmpty()) {
        MessageBox::ShowPlain(error);
        m_pageNotServed = true;
        setWindowTitle(CaptionText());
        return false;
    }
    m_remoteRun = std::move(run);
    m_remoteServer = std::move(server);

    MenuCommands->addSeparator();
    ItemCopyPageAddress = MenuCommands->addAction(u"Копировать адрес страницы управления"_s);
    ItemCopyPageAddress->setObjectName(u"ItemCopyPageAddress"_s);
    connect(ItemCopyPageAddress, &QAction::triggered, this,
        [this] { Application::Guarded([this] { ItemCopyPageAddressClick(); }); });
    setWindowTitle(CaptionText());
    return true;
}

QString TMainForm::PageAddress() const
{
    return m_remoteServer ? m_remoteServer->PageAddress() : QString();
}

QString TMainForm::CaptionText()
{
    const QString caption = windowtext::OutputsCaption(Session.Outputs().Description());
    const QString page = PageAddress();
    if (page.isEmpty())
        return m_pageNotServed ? caption + u" — страница управления не открыта"_s : caption;
    return caption + u" — страница управления "_s + page;
}

void TMainForm::NotifyRemote()
{
    if (m_remoteRun)
        m_remoteRun->FrontEndChanged();
}

void TMainForm::ItemCopyPageAddressClick()
{
    QGuiApplication::clipboard()->setText(PageAddress());
}
