// Build: the timetable is built straight into the result list, and handed to
// the run session, which plays it.
#include "app/Lpt.h"

#include "app/project/ChannelTableRows.h"
#include "app/timetable/ResultListRows.h"
#include "platform/widgets/CursorGuard.h"
#include "platform/widgets/MessageBox.h"
#include "platform/widgets/TListView.h"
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

// The result list takes the rows as the builder finds them, each repainted
// at once. The earlier build's rows go with the first new row (or with a
// build that found none after channel 0); a build with no active channel
// leaves them. A row is only ever appended at the end, below the rows
// already shown, so after the first row (which repaints the whole emptied
// list) repainting the new row's band is enough to show on screen what a
// repaint of the whole list would show; a row that lands below the visible
// area changes nothing there.
class ResultList {
public:
    explicit ResultList(TListView *list) : m_list(list) { }
    void Clear()
    {
        m_list->Clear();
        // The rows appended next are painted at once, so the view must not
        // keep the offset of a list that was scrolled down.
        m_list->scrollToTop();
        m_cleared = true;
    }
    void Append(const TResultRow &row)
    {
        if (!m_cleared)
            Clear();
        m_appended = AppendResultRow(*m_list, row);
        Repaint();
    }

private:
    void Repaint()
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

    TListView *m_list;
    int m_appended = -1;
    bool m_cleared = false;
};

} // namespace

int TMainForm::BuildTimetable()
{
    const TableSource channels(*this);
    ResultList results(ListView2);
    std::vector<TResultRow> rows;
    const timetable::TBuilt built = timetable::BuildTimetable(channels, [&](const TResultRow &row) {
        rows.push_back(row);
        results.Append(row);
    });
    if (built.Result == timetable::NothingAfterZero)
        results.Clear();
    // The session plays what the list shows; a build without an active
    // channel left the list, and Start plays it still.
    if (built.Result != timetable::NoActiveChannel)
        Session.SetTimetable(std::move(rows), Session.Built());
    return built.Result;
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
    Session.SetTimetable(Session.Rows(), true);
    ShowTimelineTimetable();
}
