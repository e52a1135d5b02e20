#pragma once
// The About dialog's outputs line as the window shows it, for the window's
// tests on every kind of outputs: the dialog opened from the menu, its line
// read once it shows, the dialog closed.
#include "app/About.h"
#include "app/Lpt.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>

namespace outputstest {

inline QString AboutOutputsLine(TMainForm &form)
{
    QString text;
    QTimer poll;
    poll.setInterval(5);
    int tries = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *about = qobject_cast<TFormAbout *>(QApplication::activeModalWidget());
        if (!about && ++tries < 400)
            return;
        poll.stop();
        if (about) {
            text = about->LabelPort->text();
            about->accept();
        }
    });
    poll.start();
    form.ItemAboutClick();
    return text;
}

} // namespace outputstest
