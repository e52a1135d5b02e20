/*
 * Renders timetable rows as aligned text, CSV or JSON, in one string. TimetableText works out the
 * channel names once and hands them to one of three renderers. Text and CSV share one table of
 * columns, so a column added there appears in both, while JSON takes its row objects from the
 * run's own records. Rows keep the order they come in, and nothing is remembered between calls.
 */
#include "cli/TimetableText.h"

#include "run/core/RunRecords.h"

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace cli {

namespace {

struct Column {
    QString Caption;
    std::int64_t (*Value)(const TResultRow &row);
};

// The order here is the order of the columns. A lambda converts to Value only if it captures
// nothing and returns exactly std::int64_t, hence the return type spelled out for Channel.
const std::array<Column, 4> Columns {{
    {u"Канал"_s, [](const TResultRow &row) -> std::int64_t { return row.Channel; }},
    {u"Старт"_s, [](const TResultRow &row) { return row.Start; }},
    {u"Финиш"_s, [](const TResultRow &row) { return row.Finish; }},
    {u"Длительность"_s, [](const TResultRow &row) { return row.Duration; }},
}};

QString cell(const TResultRow &row, const Column &column)
{
    return QString::number(column.Value(row));
}

const QString NameCaption = u"Имя"_s;

QString alignedText(const std::vector<TResultRow> &rows, const TChannelNames &names)
{
    // Each width is that of the widest text in the column, caption included: "Старт" has 5
    // characters, so starts of 0 and 120000 make the column 6 wide.
    std::array<qsizetype, Columns.size()> widths {};
    for (std::size_t c = 0; c < Columns.size(); ++c) {
        widths[c] = Columns[c].Caption.size();
        for (const TResultRow &row : rows)
            widths[c] = std::max(widths[c], cell(row, Columns[c]).size());
    }
    // Captions and rows go through the same padding, so they stay in line; textOf gives the text
    // for a column's index. Channel 7 under "Канал" becomes four blanks and a 7.
    const auto line = [&](const auto &textOf) -> QString {
        QString text;
        for (std::size_t c = 0; c < Columns.size(); ++c) {
            if (c > 0)
                text += u"  "_s;
            text += textOf(c).rightJustified(widths[c]);
        }
        return text;
    };
    const bool named = names.HasNames();
    // The name ends the line: it is not padded, and an empty one leaves no blanks.
    const auto end = [named](const QString &name) {
        // Both branches are made QString so that the conditional has one type, whatever type the +
        // gives.
        return named && !name.isEmpty() ? QString(u"  "_s + name + u'\n') : QString(u'\n');
    };
    QString text = line([](std::size_t c) -> QString { return Columns[c].Caption; }) + end(NameCaption);
    for (const TResultRow &row : rows)
        text += line([&](std::size_t c) -> QString { return cell(row, Columns[c]); }) + end(names.Name(row.Channel));
    return text;
}

// A field as a spreadsheet reads it: in quotes, its quotes doubled, when it
// holds a separator, a quote or a line end.
QString csvField(const QString &text)
{
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    // Works on a copy, since replace() edits in place. The name Насос "A" comes out as "Насос
    // ""A""".
    return u'"' + QString(text).replace(u'"', u"\"\""_s) + u'"';
}

QString csvText(const std::vector<TResultRow> &rows, const TChannelNames &names)
{
    const bool named = names.HasNames();
    const auto line = [named](const auto &textOf, const QString &name) -> QString {
        QStringList fields;
        for (std::size_t c = 0; c < Columns.size(); ++c)
            fields.append(textOf(c));
        // Names are free text and need the quoting; the captions and numbers hold no separator.
        // Without names the field is left out whole, so no line ends in a stray comma.
        if (named)
            fields.append(csvField(name));
        return fields.join(u',') + u'\n';
    };
    QString text = line([](std::size_t c) -> QString { return Columns[c].Caption; }, NameCaption);
    for (const TResultRow &row : rows)
        text += line([&](std::size_t c) -> QString { return cell(row, Columns[c]); }, names.Name(row.Channel));
    return text;
}

// The channels of the table that got no row: inactive ones, and active
// ones whose chain of predecessors never reaches channel 0.
QStringList leftOut(
    const std::vector<TResultRow> &rows, const std::vector<TChannelRecord> &channels, const TChannelNames &names)
{
    QStringList entries;
    for (const TChannelRecord &channel : channels) {
        // Searches all the rows for every channel, so the cost grows with rows times channels.
        const bool inTimetable = std::any_of(
            rows.begin(), rows.end(), [&](const TResultRow &row) { return row.Channel == channel.Number; });
        if (inTimetable)
            continue;
        TJsonRecord entry;
        entry.Add(u"channel"_s, channel.Number);
        if (names.HasNames())
            entry.Add(u"name"_s, channel.Name);
        entry.Add(u"reason"_s, channel.Active ? u"unreachable"_s : u"inactive"_s);
        entries.append(entry.Line());
    }
    return entries;
}

QString jsonList(const QStringList &entries)
{
    // An empty list stays on one line. Otherwise the indents, four blanks for an entry and two for
    // the closing bracket, fit the object that jsonText builds around it.
    if (entries.isEmpty())
        return u"[]"_s;
    return u"[\n    "_s + entries.join(u",\n    "_s) + u"\n  ]"_s;
}

QString jsonText(
    const std::vector<TResultRow> &rows, const std::vector<TChannelRecord> &channels, const TChannelNames &names)
{
    QStringList rowEntries;
    std::int64_t length = 0;
    for (const TResultRow &row : rows) {
        rowEntries.append(run::NamedRowRecord(row, names).Line());
        // The rows need not be sorted by finish: 40, 90, 70 give 90.
        length = std::max(length, row.Finish);
    }
    QStringList groupEntries;
    for (const TChannelGroup &group : names.Groups)
        groupEntries.append(run::GroupRecord(group).Line());
    // The key brings its own leading comma, so leaving it out keeps the JSON valid.
    const QString groups = names.Groups.empty() ? QString() : QString(u",\n  \"groups\": "_s + jsonList(groupEntries));
    return u"{\n  \"rows\": "_s + jsonList(rowEntries) + groups + u",\n  \"left_out\": "_s
        + jsonList(leftOut(rows, channels, names)) + u",\n  \"length\": "_s + QString::number(length) + u"\n}\n"_s;
}

} // namespace

QString TimetableText(const std::vector<TResultRow> &rows, const std::vector<TChannelRecord> &channels,
    TTableFormat format, const std::vector<TChannelGroup> &groups)
{
    const TChannelNames names = project::NamesOf(channels, groups);
    switch (format) {
    case TTableFormat::Text:
        break;
    case TTableFormat::Csv:
        return csvText(rows, names);
    case TTableFormat::Json:
        return jsonText(rows, channels, names);
    }
    // Text leaves the switch by break and ends here, as would a value outside the enumerators.
    return alignedText(rows, names);
}

} // namespace cli
