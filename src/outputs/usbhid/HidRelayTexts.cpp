#include "outputs/usbhid/HidRelayTexts.h"

using namespace Qt::StringLiterals;

namespace hidtext {

QString BoardName(const outputs::TOutputModule &module)
{
    return u"плата «"_s + module.Section + u"» ("_s + module.Address() + u')';
}

QString BoardFault(const outputs::TOutputModule &module, const QString &reason)
{
    return outputs::Capitalized(BoardName(module)) + u": "_s + reason;
}

QString NotPlugged()
{
    return u"не подключена"_s;
}

QString NoAccess(const QString &path)
{
    return u"нет доступа к "_s + path + u" (правило udev: "_s + QString::fromUtf16(UdevRuleName)
        + u", группа plugdev)"_s;
}

QString DeviceFailure(const usbhid::THidError &error)
{
    switch (error.Fault) {
    case usbhid::THidFault::NotPresent:
        return NotPlugged();
    case usbhid::THidFault::NoAccess:
        return u"нет доступа ("_s + error.Text + u')';
    case usbhid::THidFault::Io:
    case usbhid::THidFault::None:
        break;
    }
    return error.Text.isEmpty() ? u"ошибка ввода-вывода"_s : u"ошибка ввода-вывода ("_s + error.Text + u')';
}

QString NotAnswering()
{
    return u"не отвечает"_s;
}

QString NotAnsweredWithin(std::chrono::milliseconds bound)
{
    return u"не ответила за %1 мс"_s.arg(bound.count());
}

QString TooManyChannels(const QString &fileName, const outputs::TOutputModule &module, int relays)
{
    return u"Файл «"_s + fileName + u"», раздел «"_s + module.Section + u"», ключ «Channels»: каналов "_s
        + module.Channels.Text() + u" больше, чем реле на плате "_s
        + std::get<outputs::TUsbHidRelaySettings>(module.Settings).Serial + u" ("_s + QString::number(relays) + u")."_s;
}

QString FailedMessage(const outputs::TOutputModule &module, std::chrono::milliseconds span, const QString &reason)
{
    return outputs::Capitalized(BoardName(module)) + u" не принимает записи уже "_s + outputs::SecondsText(span)
        + u": "_s + reason + u'.';
}

TOutputsDescription Describe(const std::vector<outputs::TOutputModule> &boards)
{
    const QString counted = outputs::CountedNoun(static_cast<int>(boards.size()), u"плата"_s, u"платы"_s, u"плат"_s);
    QStringList named;
    QStringList details;
    QStringList ranges;
    for (const outputs::TOutputModule &board : boards) {
        named.append(board.Section + u" ("_s + board.Address() + u')');
        ranges.append(board.Channels.Text());
        details.append(board.Section + u": "_s + board.Address() + u", каналы "_s + board.Channels.Text());
    }
    TOutputsDescription description;
    description.Kind = u"USB HID"_s;
    description.Summary = u"USB HID, "_s + counted + u", каналы "_s + ranges.join(u", "_s);
    description.Caption = u"Управление каналами"_s;
    description.AboutText = u"Выходы: USB HID, "_s + counted + u": "_s + named.join(u", "_s);
    description.Details = details.join(u'\n');
    description.RunPanelText = u"USB: "_s + counted;
    description.Simulated = false;
    return description;
}

} // namespace hidtext
