/*
 * Builds the Russian texts for the GPIO sections from the arguments alone, keeping no state.
 * Failure turns an error into a bare reason; SectionFault and FailedMessage combine such a reason
 * with the capitalised section name, and Describe hands the sections to the shared description
 * helper.
 */
#include "outputs/gpio/GpioTexts.h"

#include "outputs/Descriptions.h"
#include "outputs/FailureSpan.h"

using namespace Qt::StringLiterals;

namespace gpiotext {

namespace {

// The section must hold GPIO settings, else std::get throws; the reference lives only as long as
// the section.
const QString &chipOf(const outputs::TOutputModule &section)
{
    return std::get<outputs::TGpioSettings>(section.Settings).Chip;
}

} // namespace

QString SectionName(const outputs::TOutputModule &section)
{
    return u"раздел GPIO «"_s + section.Section + u"» ("_s + section.Address() + u')';
}

QString SectionFault(const outputs::TOutputModule &section, const QString &reason)
{
    return outputs::Capitalized(SectionName(section)) + u": "_s + reason;
}

QString Failure(const outputs::TOutputModule &section, const gpio::TGpioError &error)
{
    return Failure(chipOf(section), error);
}

// Io and None share the text after the switch, so callers test the error first: None would read as
// an input/output failure.
QString Failure(const QString &chip, const gpio::TGpioError &error)
{
    switch (error.Fault) {
    case gpio::TGpioFault::NoChip:
        return u"нет микросхемы GPIO "_s + chip;
    case gpio::TGpioFault::NoAccess:
        return u"нет доступа к "_s + chip + u" (группа gpio или группа устройства /dev/gpiochip*)"_s;
    case gpio::TGpioFault::NoLine:
        return u"у микросхемы "_s + chip + u" нет линии "_s + QString::number(error.Line);
    case gpio::TGpioFault::Busy:
        if (error.Line >= 0)
            return u"линию %1 микросхемы %2 держит другая программа"_s.arg(error.Line).arg(chip)
                + (error.Text.isEmpty() ? QString() : u" («"_s + error.Text + u"»)"_s);
        return u"линии микросхемы "_s + chip + u" держит другая программа"_s;
    case gpio::TGpioFault::Io:
    case gpio::TGpioFault::None:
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
    return u"не ответили за %1 мс"_s.arg(bound.count());
}

QString FailedMessage(const outputs::TOutputModule &section, std::chrono::milliseconds span, const QString &reason)
{
    return outputs::FailedMessage(outputs::Capitalized(SectionName(section)), span, reason);
}

TOutputsDescription Describe(const std::vector<outputs::TOutputModule> &sections)
{
    int lines = 0;
    for (const outputs::TOutputModule &section : sections)
        lines += section.Channels.Count();
    // The three word forms are those Russian needs after numbers: 1 линия, 2 линии, 5 линий.
    return outputs::DescribeKind(
        {u"GPIO"_s, u"GPIO"_s, u"линия"_s, u"линии"_s, u"линий"_s}, sections,
        [](const outputs::TOutputModule &section) {
            // One arg call with all four texts fills the places in a single pass, so a "%2" inside
            // a section's name stays as written; chained calls would replace it.
            return u"%1: %2%3, каналы %4"_s.arg(section.Section, section.Address(),
                std::get<outputs::TGpioSettings>(section.Settings).ActiveLow ? u", активный уровень низкий"_s
                                                                             : QString(),
                section.Channels.Text());
        },
        lines);
}

} // namespace gpiotext
