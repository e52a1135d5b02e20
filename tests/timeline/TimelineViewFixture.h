#pragma once
// A timeline window of its own, shown offscreen at a fixed size, with the
// file dialogs and message boxes answered by the tests.
#include "TimelineCases.h"

#include "app/timetable/TimelinePainter.h"
#include "app/timetable/TimelinePicture.h"
#include "app/timetable/TimelineView.h"
#include "app/timetable/TimelineWindow.h"
#include "platform/widgets/FileDialog.h"
#include "platform/widgets/MessageBox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>

#include <memory>

class TimelineViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MessageBox::setTestMode(true);
        FileDialog::setTestMode(true);
        m_window = std::make_unique<TTimelineWindow>(nullptr);
        m_window->resize(700, 420);
        m_window->show();
        m_window->activateWindow();
        settle();
    }

    void TearDown() override
    {
        m_window.reset();
        MessageBox::setTestMode(false);
        FileDialog::setTestMode(false);
    }

    static void settle()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    TTimelineWindow &window() { return *m_window; }
    TTimelineView &view() { return *m_window->View; }

    void show(const timelinecases::Case &c)
    {
        window().ShowTimetable(timelinecases::Build(c.channels));
        settle();
    }

    // What the chart shows now, pixel for pixel.
    QImage picture() { return view().viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    // The centre of a row's bar, in viewport pixels.
    QPoint barCentre(int row) { return view().BarRectInViewport(row).center().toPoint(); }

    QString tempPath(const QString &name) { return m_dir.filePath(name); }

    // Where an export puts the chart, the title and the legend, for a window of no project.
    timeline::PictureFrame pictureFrame(bool whole)
    {
        return timeline::FramePicture(view().PictureSize(whole), view().font(), timeline::PictureTitle(QString()));
    }

private:
    std::unique_ptr<TTimelineWindow> m_window;
    QTemporaryDir m_dir;
};

// The colour of a pixel, for readable failures.
inline QColor pixel(const QImage &image, QPoint at)
{
    return image.pixelColor(at);
}

inline std::ostream &operator<<(std::ostream &os, const QColor &c)
{
    return os << c.name().toStdString();
}
