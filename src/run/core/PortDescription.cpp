/*
 * Turns what the port library says about itself into the program's messages. Bind stores the
 * library's function and Refresh copies its answer into m_description; the text methods read that
 * copy, so they are as recent as the last successful Refresh. Until a description has been read,
 * Simulated() is false and WriteFailures() is 0, which leaves the start-up, no-board and
 * write-failure messages empty.
 */
#include "run/core/PortDescription.h"

using namespace Qt::StringLiterals;

void TPortDescription::Bind(PortDescriptionFunction describe)
{
    // The old description is cleared before Refresh, because Refresh returns early without a
    // function or after a refusal and would leave another library's texts in place.
    m_describe = describe;
    m_described = false;
    m_description = {};
    Refresh();
}

void TPortDescription::Refresh()
{
    if (!m_describe)
        return;
    // Read into a local first, so that a refused call cannot leave a half-filled description in
    // m_description.
    Inpout32Description read {};
    // A library that refuses keeps whatever was read before.
    if (m_describe(&read, static_cast<int>(sizeof read)) != 0)
        return;
    // The texts are the library's: make sure they end inside their fields.
    read.device[sizeof read.device - 1] = '\0';
    read.detail[sizeof read.detail - 1] = '\0';
    read.writeError[sizeof read.writeError - 1] = '\0';
    m_description = read;
    m_described = true;
}

QString TPortDescription::Caption() const
{
    return Simulated() ? u"Управление каналами — имитация платы"_s : u"Управление каналами"_s;
}

QString TPortDescription::ReasonText() const
{
    // The callers ask for a reason only once Simulated() holds; otherwise Reason() would be
    // INPOUT32_REASON_NONE and the default text would come out.
    const QString device = Device().isEmpty() ? u"порт"_s : u"порт "_s + Device();
    switch (Reason()) {
    case INPOUT32_REASON_ASKED:
        return u"так задано в INPOUT32_PORT"_s;
    case INPOUT32_REASON_NO_PORT:
        return u"параллельный порт не найден"_s;
    case INPOUT32_REASON_DEVICE_MISSING:
        return device + u" не найден"_s;
    case INPOUT32_REASON_DEVICE_BUSY:
        return device + u" занят другой программой"_s;
    case INPOUT32_REASON_NO_ACCESS:
        // The Russian phrase needs another case here («порту», not «порт»), so the prepared device
        // text cannot be used.
        return u"нет доступа к "_s + (Device().isEmpty() ? u"порту"_s : u"порту "_s + Device());
    case INPOUT32_REASON_BAD_SETTING:
        return u"значение INPOUT32_PORT не распознано"_s;
    case INPOUT32_REASON_SETUP_FAILED:
        return u"библиотека порта не смогла подготовить вывод"_s;
    default:
        return u"система не дала занять "_s + device;
    }
}

QString TPortDescription::StartupMessage() const
{
    if (!Simulated())
        return {};
    const int reason = Reason();
    if (reason == INPOUT32_REASON_ASKED || reason == INPOUT32_REASON_NO_PORT)
        return {};
    QString text = u"Плата недоступна: "_s + ReasonText() + u"."_s;
    if (reason == INPOUT32_REASON_NO_ACCESS)
        text += u"\nДоступ к порту дают права группы lp: sudo usermod -aG lp $USER, затем войдите в систему заново."_s;
    text += u"\n\nПрограмма работает с имитацией платы: реле не переключаются."_s;
    if (const QString details = Details(); !details.isEmpty())
        text += u"\n\n"_s + details;
    return text;
}

QString TPortDescription::NoBoardMessage() const
{
    // Unlike StartupMessage, this one speaks up for INPOUT32_REASON_NO_PORT too: a command meant
    // to move relays has failed its purpose without a port.
    if (!Simulated() || Reason() == INPOUT32_REASON_ASKED)
        return {};
    return u"Плата недоступна: "_s + ReasonText() + u". Выходы только имитируются: реле не переключаются."_s;
}

QString TPortDescription::WriteFailureMessage() const
{
    if (WriteFailures() == 0)
        return {};
    QString text = u"Порт не принял записи"_s;
    if (m_description.writeError[0])
        text += u": "_s + QString::fromLocal8Bit(m_description.writeError);
    // arg() applies to this last literal alone, so a "%1" inside the library's error text is left
    // as it stands. Three failures give «(отказов: 3)».
    return text + u" (отказов: %1). Выходы могли остаться не в том положении."_s.arg(WriteFailures());
}

QString TPortDescription::AboutText() const
{
    // 0x378 is 888, the default PortBase of TLatchPort.
    return m_described ? u"Порт: "_s + StateText() : u"Порт: LPT 1 (0x378)"_s;
}

QString TPortDescription::StateText() const
{
    if (!m_described)
        return {};
    // A missing port, for example, reads «имитация платы (параллельный порт не найден)».
    if (Simulated())
        return u"имитация платы (%1)"_s.arg(ReasonText());
    // For a real port the notes follow the device name: shared and with two refused writes, it is
    // followed by «, вместе с другим драйвером; ошибки записи: 2».
    QString text = Device();
    if (m_description.shared)
        text += u", вместе с другим драйвером"_s;
    if (WriteFailures() > 0)
        text += u"; ошибки записи: %1"_s.arg(WriteFailures());
    return text;
}

QString TPortDescription::Details() const
{
    if (!m_described)
        return {};
    QString text = u"inpout32: "_s + QString::fromLocal8Bit(m_description.detail);
    if (m_description.writeError[0])
        text += u"\ninpout32: "_s + QString::fromLocal8Bit(m_description.writeError);
    return text;
}
