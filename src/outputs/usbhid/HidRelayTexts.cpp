/*
 * Builds the Russian messages about the relay boards as plain strings, touching no device and
 * keeping no state. BoardName puts a board's section and address into a phrase, which BoardFault
 * and FailedMessage capitalize to open a sentence. Reasons such as those from DeviceFailure and
 * NotAnswering begin in lower case, so they can follow BoardFault's colon.
 */
#include "outputs/usbhid/HidRelayTexts.h"

#include "outputs/Descriptions.h"
#include "outputs/FailureSpan.h"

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

QString NoAccess(const QStringList &paths)
{
    return u"нет доступа к "_s + paths.join(u", "_s) + u" (правило udev: "_s + QString::fromUtf16(UdevRuleName)
        + u", группа plugdev)"_s;
}

QString DeviceFailure(const usbhid::THidError &error)
{
    switch (error.Fault) {
    case usbhid::THidFault::NotPresent:
        return NotPlugged();
    case usbhid::THidFault::NoAccess:
        return u"нет доступа ("_s + error.Text + u')';
    // None shares the input/output text, so a caller that passes an error without a fault still
    // gets a message.
    case usbhid::THidFault::Io:
    case usbhid::THidFault::None:
        break;
    }
    // With no text from the device layer the brackets are left out, rather than shown empty.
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

// The module must hold TUsbHidRelaySettings: std::get throws for the settings of another kind.
QString TooManyChannels(const QString &fileName, const outputs::TOutputModule &module, int relays)
{
    return u"Файл «"_s + fileName + u"», раздел «"_s + module.Section + u"», ключ «Channels»: каналов "_s
        + module.Channels.Text() + u" больше, чем реле на плате "_s
        + std::get<outputs::TUsbHidRelaySettings>(module.Settings).Serial + u" ("_s + QString::number(relays) + u")."_s;
}

QString FailedMessage(const outputs::TOutputModule &module, std::chrono::milliseconds span, const QString &reason)
{
    return outputs::FailedMessage(outputs::Capitalized(BoardName(module)), span, reason);
}

TOutputsDescription Describe(const std::vector<outputs::TOutputModule> &boards)
{
    return outputs::DescribeKind(
        {u"USB HID"_s, u"USB"_s, u"плата"_s, u"платы"_s, u"плат"_s}, boards, [](const outputs::TOutputModule &board) {
            // One arg call with three strings replaces in a single pass, so a "%2" inside a
            // section name stays as it is.
            return u"%1: %2, каналы %3"_s.arg(board.Section, board.Address(), board.Channels.Text());
        });
}

} // namespace hidtext
