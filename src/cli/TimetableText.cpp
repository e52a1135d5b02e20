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

QString alignedText(const std::vector<TResultRow> &rows)
{
    std::array<qsizetype, Columns.size()> widths {};
    for (std::size_t c = 0; c < Columns.size(); ++c) {
        widths[c] = Columns[c].Caption.size();
        for (const TResultRow &row : rows)
            widths[c] = std::max(widths[c], cell(row, Columns[c]).size());
    }
    const auto line = [&](const auto &textOf) -> QString {
        QString text;
        for (std::size_t c = 0; c < Columns.size(); ++c) {
            if (c > 0)
                text += u"  "_s;
            text += textOf(c).rightJustified(widths[c]);
        }
        return text + u'\n';
    };
    QString text = line([](std::size_t c) -> QString { return Columns[c].Caption; });
    for (const TResultRow &row : rows)
        text += line([&](std::size_t c) -> QString { return cell(row, Columns[c]); });
    return text;
}

QString csvText(const std::vector<TResultRow> &rows)
{
    const auto line = [](const auto &textOf) -> QString {
        QStringList fields;
        for (std::size_t c = 0; c < Columns.size(); ++c)
            fields.append(textOf(c));
        return fields.join(u',') + u'\n';
    };
    QString text = line([](std::size_t c) -> QString { return Columns[c].Caption; });
    for (const TResultRow &row : rows)
        text += line([&](std::size_t c) -> QString { return cell(row, Columns[c]); });
    return text;
}

// The channels of the table that got no row: inactive ones, and active
// ones whose chain of predecessors never reaches channel 0.
QStringList leftOut(const std::vector<TResultRow> &rows, const std::vector<TChannelRecord> &channels)
{
    QStringList entries;
    for (const TChannelRecord &channel : channels) {
        const bool inTimetable = std::any_of(
            rows.begin(), rows.end(), [&](const TResultRow &row) { return row.Channel == channel.Number; });
        if (inTimetable)
            continue;
        TJsonRecord entry;
        entry.Add(u"channel"_s, channel.Number).Add(u"reason"_s, channel.Active ? u"unreachable"_s : u"inactive"_s);
        entries.append(entry.Line());
    }
    return entries;
}

QString jsonList(const QStringList &entries)
{
    if (entries.isEmpty())
        return u"[]"_s;
    return u"[\n    "_s + entries.join(u",\n    "_s) + u"\n  ]"_s;
}

QString jsonText(const std::vector<TResultRow> &rows, const std::vector<TChannelRecord> &channels)
{
    QStringList rowEntries;
    std::int64_t length = 0;
    for (const TResultRow &row : rows) {
        rowEntries.append(run::RowRecord(row).Line());
        length = std::max(length, row.Finish);
    }
    return u"{\n  \"rows\": "_s + jsonList(rowEntries) + u",\n  \"left_out\": "_s + jsonList(leftOut(rows, channels))
        + u",\n  \"length\": "_s + QString::number(length) + u"\n}\n"_s;
}

} // namespace

QString TimetableText(
    const std::vector<TResultRow> &rows, const std::vector<TChannelRecord> &channels, TTableFormat format)
{
    switch (format) {
    case TTableFormat::Text:
        break;
    case TTableFormat::Csv:
        return csvText(rows);
    case TTableFormat::Json:
        return jsonText(rows, channels);
    }
    return alignedText(rows);
}

} // namespace cli
