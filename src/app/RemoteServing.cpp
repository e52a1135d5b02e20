// The remote page and API over the window's run: a remote command is the
// session's own, as the window's button gives it, and the window follows it
// through the session's signals; the caption and About say that the page is
// served, and a menu item copies its address.
#include "app/Lpt.h"
#include "app/OutputsTexts.h"

#include "platform/widgets/Application.h"
#include "platform/widgets/MessageBox.h"
#include "remote/RemoteServer.h"
#include "remote/ServeHosts.h"
#include "remote/SessionRemote.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QMenu>

using namespace Qt::StringLiterals;

TRemoteFrontEnd TMainForm::RemoteFrontEnd()
{
    TRemoteFrontEnd frontEnd;
    frontEnd.Project
        = [this] { return SaveDialog1.FileName.isEmpty() ? QString() : QFileInfo(SaveDialog1.FileName).fileName(); };
    // The window's one veto: a dialog the user has open takes the window's
    // commands too (the session never asks it about Stop and All off: they
    // only switch off, and the window behind the dialog shows what they did).
    frontEnd.Veto = [](TRemoteCommand) -> QString {
        if (QApplication::activeModalWidget())
            return u"В окне программы открыт диалог; команды ждут, пока его закроют."_s;
        return {};
    };
    return frontEnd;
}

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

    auto run = std::make_unique<TSessionRemote>(Session, RemoteFrontEnd());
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
    const QString caption = (Session.Emergency().Held ? u"Аварийный стоп — "_s : QString())
        + windowtext::OutputsCaption(Session.Outputs().Description());
    const QString page = PageAddress();
    if (page.isEmpty())
        return m_pageNotServed ? caption + u" — страница управления не открыта"_s : caption;
    return caption + u" — страница управления "_s + page;
}

void TMainForm::ItemCopyPageAddressClick()
{
    QGuiApplication::clipboard()->setText(PageAddress());
}
