#pragma once

// The grid as the main window uses it: 10 channels to a row, 11 rows of
// 24-pixel cells, 1-pixel lines.
#include "platform/widgets/TDrawGrid.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

inline void PrintTo(const TGridRect &r, std::ostream *os)
{
    *os << "{" << r.Left << ", " << r.Top << ", " << r.Right << ", " << r.Bottom << "}";
}

namespace drawgrid_test {

constexpr int kCols = 10;
constexpr int kRows = 11;
constexpr int kCell = 24;
constexpr int kPitch = kCell + 1;

inline TGridRect cell(int col, int row)
{
    return TGridRect {col, row, col, row};
}

inline QPoint centreOf(int col, int row)
{
    return QPoint(col * kPitch + kCell / 2, row * kPitch + kCell / 2);
}

class DrawGridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        window->resize(400, 400);
        grid = new TDrawGrid(window.get());
        grid->setColCount(kCols);
        grid->setRowCount(kRows);
        grid->setDefaultColWidth(kCell);
        grid->setDefaultRowHeight(kCell);
        grid->setGridLineWidth(1);
        grid->setGeometry(QRect(QPoint(20, 10), grid->sizeHint()));
    }

    // Focus needs an active window, which the offscreen platform gives at once.
    bool showActive()
    {
        window->show();
        window->activateWindow();
        return QTest::qWaitForWindowActive(window.get());
    }

    std::unique_ptr<QWidget> window;
    TDrawGrid *grid = nullptr;
};

} // namespace drawgrid_test
