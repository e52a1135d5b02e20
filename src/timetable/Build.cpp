// Build: the timetable is built straight into the result list, its only store.
#include "app/Lpt.h"

#include "platform/CursorGuard.h"
#include "platform/widgets/MessageBox.h"
#include "platform/widgets/TListView.h"
#include "project/ChannelTableRows.h"
#include "timetable/ResultListRows.h"
#include "timetable/core/TimetableBuilder.h"

#include <QAction>
#include <QRect>
#include <QTabWidget>

namespace {

// The channel table as the builder reads it: decimal texts in the rows.
class TableSource : public TChannelSource {
public:
    explicit TableSource(const TMainForm &form) : m_form(form) { }
    int ChannelCount() const override { return m_form.ChannelCount; }
    bool Checked(int row) const override { return m_form.ListView1->Checked(row); }
    bool ActiveFlag(int row) const override { return m_form.ActiveFlags[static_cast<std::size_t>(row)] != 0; }
    // One cell each: the search asks for every row's start-after channel at
    // every step, so a whole row read per question would cost the rest too.
    std::int32_t Duration(int row) const override { return cell(row, ccDuration); }
    std::int32_t StartAfter(int row) const override { return cell(row, ccStartAfter); }
    std::int32_t Delay(int row) const override { return cell(row, ccDelay); }

private:
    // The cells hold the 32-bit values that AddChannelRow, Change and Undo wrote.
    std::int32_t cell(int row, TChannelColumn column) const { return m_form.ListView1->SubItem(row, column).toInt(); }

    const TMainForm &m_form;
};

// The result list, repainted at once after every appended row. A row is only
// ever appended at the end, below the rows already shown, so after the first
// row (which repaints the whole emptied list) repainting the new row's band is
// enough to show on screen what a repaint of the whole list would show; a row
// that lands below the visible area changes nothing there.
class ResultList : public TResultSink {
public:
    explicit ResultList(TListView *list) : m_list(list) { }
    void Clear() override
    {
        m_list->Clear();
        // The rows appended next are painted at once, so the view must not
        // keep the offset of a list that was scrolled down.
        m_list->scrollToTop();
    }
    void Append(int channel, std::int64_t start, std::int64_t finish, std::int64_t duration) override
    {
        m_appended = AppendResultRow(*m_list, TResultRow {channel, start, finish, duration});
    }
    std::optional<std::int64_t> FinishOfCaption(const QString &caption) const override
    {
        for (int row = 0; row < m_list->Count(); ++row)
            if (m_list->Caption(row) == caption)
                return m_list->SubItem(row, rcFinish).toLongLong();
        return std::nullopt;
    }
    void Repaint() override
    {
        QWidget *viewport = m_list->viewport();
        if (m_appended < 1) {
            viewport->repaint();
            return;
        }
        // The band holds the row's cells, its grid lines and the blank right of them.
        const QRect band(0, m_list->rowViewportPosition(m_appended), viewport->width(), m_list->rowHeight(m_appended));
        if (band.intersects(viewport->rect()))
            viewport->repaint(band);
    }

private:
    TListView *m_list;
    int m_appended = -1;
};

} // namespace

int TMainForm::BuildTimetable()
{
    const TableSource channels(*this);
    ResultList results(ListView2);
    return timetable::BuildTimetable(channels, results);
}

void TMainForm::ButBuildClick()
{
    int result = 0;
    {
        const TCursorGuard hourglass;
        result = BuildTimetable();
    }
    if (result == timetable::NoActiveChannel || result == timetable::NothingAfterZero) {
        MessageBox::ShowInformation(timetable::BuildFailureMessage(result), MessageBox::Yes);
        return;
    }
    PageControl1->setCurrentWidget(TabSheet2);
    SetCommand(ButRun, ItemRun, true);
    ShowTimelineTimetable();
}
