// The About dialog: built for each showing, laid out as its stored layout,
// closed only by its button, Enter or the close box, and its two links handed
// to the desktop (recorded here, so nothing opens).
#include "support/MainFormFixture.h"

#include "app/About.h"
#include "platform/widgets/MessageBox.h"

#include "BuildSettings.h"

#include <QApplication>
#include <QDesktopServices>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Stands in for the mail program and the browser.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // Qt calls the handler by its name, so open must stay an invokable slot with that spelling.
    // While the handlers are set, openUrl calls for these three schemes end up in the list instead
    // of starting a program.
    UrlRecorder()
    {
        for (const QString &scheme : Schemes)
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~UrlRecorder() override
    {
        // The handlers apply to the whole process, so they are withdrawn before this object goes
        // away; otherwise later tests would still be routed here.
        for (const QString &scheme : Schemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened.append(url); }

private:
    static inline const QStringList Schemes {u"mailto"_s, u"https"_s, u"http"_s};
};

// Rejects a modal dialog that a failing test left open, so that it ends.
class ModalGuard {
public:
    // The timer runs inside the dialog's own event loop, the one place where code can still act
    // while a modal call blocks the test. It repeats every 3 seconds, so a second dialog behind
    // the first is rejected in a later round.
    ModalGuard()
    {
        m_timer.setInterval(3000);
        QObject::connect(&m_timer, &QTimer::timeout, [] {
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                ADD_FAILURE() << "a modal dialog was left open";
                dialog->reject();
            }
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
};

// Where the keyboard sends a key: the focused control, else the dialog.
QWidget *keyTarget(TFormAbout &about)
{
    return about.focusWidget() ? about.focusWidget() : &about;
}

class AboutDialogTest : public MainFormTest {
protected:
    // Runs the About command; `user` acts on the dialog while it is shown and
    // is expected to close it. Returns how the dialog finished (-1: it did not).
    int runAbout(const std::function<void(TFormAbout &)> &user)
    {
        int result = -1;
        // Queued before the command starts, because ItemAboutClick returns only after the dialog
        // has closed. The zero timer fires in the dialog's event loop, when the dialog is already
        // the active modal widget.
        QTimer::singleShot(0, [&] {
            auto *about = qobject_cast<TFormAbout *>(QApplication::activeModalWidget());
            if (!about) {
                ADD_FAILURE() << "the About dialog is not shown modally";
                // Something else is modal, so it is rejected to let the blocked command return
                // instead of hanging the run.
                if (auto *other = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                    other->reject();
                return;
            }
            m_shown = about;
            // Connected before the user's action runs, so the result is caught however the dialog
            // is closed. If the signal does not come, runAbout returns -1, which is neither
            // Accepted nor Rejected.
            QObject::connect(about, &QDialog::finished, [&result](int r) { result = r; });
            user(*about);
            if (about->isVisible()) {
                ADD_FAILURE() << "the dialog is still open";
                about->reject();
            }
        });
        // Must exist before the blocking call and stays until the result is returned; its timer
        // stops with it.
        const ModalGuard guard;
        form().ItemAboutClick();
        return result;
    }

    // Turns null by itself when the dialog is destroyed, which is how tests tell a destroyed
    // dialog from one that is merely hidden.
    QPointer<TFormAbout> m_shown;
};

struct CloseCase {
    const char *name;
    std::function<void(TFormAbout &)> close;
    int result;
};

void PrintTo(const CloseCase &c, std::ostream *os)
{
    *os << c.name;
}

// AboutDialogTest already brings the fixture base, so the parameter comes in through
// WithParamInterface and not through TestWithParam, which would add a second one.
class AboutCloseTest : public AboutDialogTest, public ::testing::WithParamInterface<CloseCase> { };

TEST_P(AboutCloseTest, ClosesAndIsDestroyed)
{
    createForms();
    const int result = runAbout(GetParam().close);
    EXPECT_EQ(result, GetParam().result);
    EXPECT_TRUE(m_shown.isNull()) << "the dialog outlived its showing";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(MessageBox::shown().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Ways, AboutCloseTest,
    ::testing::Values(CloseCase {"CloseButton", [](TFormAbout &a) { QTest::mouseClick(a.BitBtn1, Qt::LeftButton); },
                          QDialog::Accepted},
        CloseCase {"Enter", [](TFormAbout &a) { QTest::keyClick(keyTarget(a), Qt::Key_Return); }, QDialog::Accepted},
        CloseCase {"KeypadEnter",
            [](TFormAbout &a) { QTest::keyClick(keyTarget(a), Qt::Key_Enter, Qt::KeypadModifier); }, QDialog::Accepted},
        // The close box asks the window to close, as QWidget::close does.
        CloseCase {"CloseBox", [](TFormAbout &a) { a.close(); }, QDialog::Rejected}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(AboutDialogTest, EscapeDoesNothing)
{
    createForms();
    bool openAfterEscape = false;
    const int result = runAbout([&](TFormAbout &about) {
        // Sent twice, since a focused control may treat a key differently from the dialog itself.
        QTest::keyClick(keyTarget(about), Qt::Key_Escape);
        QTest::keyClick(&about, Qt::Key_Escape);
        processEvents();
        // Read after the events are processed, so a close that was merely queued would show, and
        // before the button closes the dialog properly. The Accepted result then proves it was the
        // button that ended it.
        openAfterEscape = about.isVisible();
        about.BitBtn1->click();
    });
    EXPECT_TRUE(openAfterEscape);
    EXPECT_EQ(result, QDialog::Accepted);
}

TEST_F(AboutDialogTest, EveryShowingBuildsANewDialog)
{
    createForms();
    // One entry per showing, so the comparison with two false values also proves that the callback
    // ran both times.
    QList<bool> markedBefore;
    for (int showing = 0; showing < 2; ++showing) {
        runAbout([&](TFormAbout &about) {
            // A dialog kept from an earlier showing would carry the mark and the changed text.
            markedBefore.append(about.property("lpt-test-seen").isValid() || about.Label3->text() == u"changed"_s);
            about.setProperty("lpt-test-seen", true);
            about.Label3->setText(u"changed"_s);
            about.BitBtn1->click();
        });
        EXPECT_TRUE(m_shown.isNull()) << "showing " << showing;
    }
    EXPECT_EQ(markedBefore, (QList<bool> {false, false}));
    // topLevelWidgets includes hidden windows, so a dialog that was closed but kept is found as
    // well.
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<TFormAbout *>(w), nullptr) << "an About dialog is left over";
}

TEST_F(AboutDialogTest, ShowsAsAWindowOfItsOwnCentredOnTheScreen)
{
    createForms();
    form().show();
    // A placeholder that is not null and is never dereferenced: the check for nullptr below can
    // pass only if the callback really stored the parent.
    QWidget *parent = reinterpret_cast<QWidget *>(1);
    Qt::WindowModality modality = Qt::NonModal;
    QRect frame;
    runAbout([&](TFormAbout &about) {
        parent = about.parentWidget();
        modality = about.windowModality();
        // Copied while the dialog is up, because it no longer exists once runAbout returns.
        frame = about.frameGeometry();
        about.BitBtn1->click();
    });
    EXPECT_EQ(parent, nullptr);
    EXPECT_EQ(modality, Qt::ApplicationModal);
    // The available geometry leaves out space reserved by the desktop, such as a task bar. The
    // distance below is the sum of both offsets: 5 across and 3 down just passes, 5 and 4 does
    // not.
    const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
    // Within what a window frame may shift it by.
    EXPECT_LE((frame.center() - screenCentre).manhattanLength(), 8)
        << "frame centre " << frame.center().x() << "," << frame.center().y();
}

TEST_F(AboutDialogTest, FrameAndColours)
{
    // Built directly and not shown, so what is checked here comes from the constructor alone.
    TFormAbout about;
    EXPECT_EQ(about.windowTitle(), u"О программе"_s);
    EXPECT_EQ(about.size(), QSize(378, 183));
    EXPECT_EQ(about.minimumSize(), QSize(378, 183));
    // Minimum, maximum and actual size are equal, which is what keeps the user from resizing the
    // dialog.
    EXPECT_EQ(about.maximumSize(), QSize(378, 183));
    EXPECT_TRUE(about.windowFlags() & Qt::MSWindowsFixedSizeDialogHint);
    EXPECT_TRUE(about.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(about.windowFlags() & Qt::WindowContextHelpButtonHint);
    // Both checks are needed: a child widget without autoFillBackground does not paint its Window
    // colour, however the palette is set.
    for (QWidget *white : std::initializer_list<QWidget *> {&about, about.GroupBox1, about.Panel2}) {
        EXPECT_TRUE(white->autoFillBackground()) << white->objectName().toStdString();
        EXPECT_EQ(white->palette().color(QPalette::Window), QColor(Qt::white)) << white->objectName().toStdString();
    }
    EXPECT_EQ(about.Panel1->palette().color(QPalette::Window), about.palette().color(QPalette::ToolTipBase));
    EXPECT_EQ(about.Panel1->frameShadow(), QFrame::Sunken);
    EXPECT_EQ(about.Panel2->frameShape(), QFrame::Box); // with Sunken: lowered outside, raised inside
    EXPECT_EQ(about.Panel2->frameShadow(), QFrame::Sunken);
    EXPECT_EQ(about.Label3->palette().color(QPalette::WindowText), QColor(128, 0, 0));
    EXPECT_EQ(about.Label3->font().pixelSize(), 16);
    EXPECT_EQ(about.Label3->font().families().value(0), u"MS Sans Serif"_s);
    EXPECT_FALSE(about.Image1->pixmap().isNull());
    EXPECT_EQ(about.Image1->pixmap().size(), QSize(41, 41));
    EXPECT_EQ(about.GroupBox1->title(), u"Тех. поддержка"_s);
    EXPECT_EQ(about.BitBtn1->text(), u"Закрыть"_s);
    EXPECT_TRUE(about.BitBtn1->isDefault());
    // No cancel button: the only button closes with OK.
    EXPECT_EQ(about.findChildren<QPushButton *>().size(), 1);
}

struct Place {
    const char *name;
    // Relative to the parent named below, not to the dialog: Image1 at 8, 8 lies inside Panel1, so
    // at 16, 16 from the dialog's corner if the panel had no offset of its own beyond its 8, 8.
    QRect geometry;
    const char *parent;
};

// The stored layout; link labels may only grow wider (see LinksShowTheirWholeAddress).
const Place Places[] = {
    {"Panel1", {8, 8, 57, 57}, "FormAbout"},
    {"Image1", {8, 8, 41, 41}, "Panel1"},
    {"Label3", {80, 16, 290, 20}, "FormAbout"},
    {"Panel2", {182, 66, 65, 25}, "FormAbout"},
    {"GroupBox1", {8, 96, 281, 81}, "FormAbout"},
    {"Label5", {24, 24, 60, 13}, "GroupBox1"},
    {"Label6", {88, 24, 172, 13}, "GroupBox1"},
    {"Label2", {24, 56, 60, 13}, "GroupBox1"},
    {"Label1", {88, 54, 77, 16}, "GroupBox1"},
    {"BitBtn1", {296, 120, 75, 25}, "FormAbout"},
};

TEST_F(AboutDialogTest, EveryControlAtItsPlace)
{
    TFormAbout about;
    for (const Place &p : Places) {
        SCOPED_TRACE(p.name);
        // The search goes by objectName through all levels, so the parent is checked separately in
        // the next step.
        auto *w = about.findChild<QWidget *>(QString::fromLatin1(p.name));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->parentWidget()->objectName(), QString::fromLatin1(p.parent));
        const bool link = w == about.Label1 || w == about.Label6;
        if (!link) {
            EXPECT_EQ(w->geometry(), p.geometry);
            continue;
        }
        EXPECT_EQ(w->pos(), p.geometry.topLeft());
        EXPECT_EQ(w->height(), p.geometry.height());
        EXPECT_GE(w->width(), p.geometry.width());
        // Growing is allowed just for text that needs it. Label1 is stored 77 wide: with a size
        // hint of 70 it must stay at 77, with a hint of 120 it may be wider.
        if (static_cast<QLabel *>(w)->sizeHint().width() <= p.geometry.width()) {
            EXPECT_EQ(w->width(), p.geometry.width());
        }
    }
}

TEST_F(AboutDialogTest, TextsComeFromTheBuildSettings)
{
    TFormAbout about;
    // Compared with the build macros and not with fixed text, so the test holds for whatever
    // address the build was configured with.
    EXPECT_EQ(about.Label6->text(), QString::fromUtf8(LPT_SUPPORT_WEB));
    EXPECT_EQ(about.Label1->text(), QString::fromUtf8(LPT_SUPPORT_EMAIL));
    EXPECT_EQ(about.Panel2->text(), QString::fromUtf8(LPT_RELEASE_YEAR));
    EXPECT_EQ(about.Label5->text(), u"Сайт:"_s);
    EXPECT_EQ(about.Label2->text(), u"E-mail:"_s);
    EXPECT_FALSE(about.Label3->text().isEmpty());
    EXPECT_EQ(TFormAbout::SupportMailUrl(), QUrl(u"mailto:"_s + QString::fromUtf8(LPT_SUPPORT_EMAIL)));
    EXPECT_EQ(TFormAbout::SupportWebUrl(), QUrl(QString::fromUtf8(LPT_SUPPORT_WEB)));
}

TEST_F(AboutDialogTest, LinksLookLikeLinksAndTheOtherLabelsDoNot)
{
    TFormAbout about;
    for (QLabel *label : about.findChildren<QLabel *>()) {
        SCOPED_TRACE(label->objectName().toStdString());
        // Image1 is a QLabel too, but it shows a picture, so the rules for text do not apply.
        if (label == about.Image1)
            continue;
        const bool link = label == about.Label1 || label == about.Label6;
        EXPECT_EQ(label->font().underline(), link);
        // The attribute is set when a widget has a cursor of its own; without it the label merely
        // inherits its parent's cursor.
        EXPECT_EQ(label->testAttribute(Qt::WA_SetCursor), link);
        if (link) {
            EXPECT_EQ(label->cursor().shape(), Qt::PointingHandCursor);
            EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::blue));
        }
    }
    EXPECT_EQ(about.Label1->font().pixelSize(), 13);
}

TEST_F(AboutDialogTest, LinksShowTheirWholeAddress)
{
    TFormAbout about;
    for (QLabel *link : {about.Label1, about.Label6}) {
        SCOPED_TRACE(link->objectName().toStdString());
        // Space from the label's left edge to the right edge of the group box. Label6 starts at 88
        // in a box 281 wide, so it has 193; a text with a hint below 187 must be shown whole,
        // while a longer one may be cut but still has to end inside the box.
        const int room = about.GroupBox1->width() - link->x();
        EXPECT_LE(link->geometry().right(), about.GroupBox1->width() - 1);
        if (link->sizeHint().width() < room - 6) {
            EXPECT_GE(link->width(), link->sizeHint().width());
        }
    }
}

struct LinkCase {
    const char *name;
    // A pointer to member, because the table is built before there is a dialog; the test applies
    // it to its own instance.
    QLabel *TFormAbout::*label;
    QString url;
};

void PrintTo(const LinkCase &c, std::ostream *os)
{
    *os << c.name;
}

class AboutLinkTest : public AboutDialogTest, public ::testing::WithParamInterface<LinkCase> { };

TEST_P(AboutLinkTest, AClickOpensItsAddressOnce)
{
    const LinkCase &c = GetParam();
    UrlRecorder desktop;
    TFormAbout about;
    about.show();
    QLabel *label = about.*c.label;
    QTest::mouseClick(label, Qt::LeftButton);
    // Comparing with a list of one entry checks the address and the count together.
    EXPECT_EQ(desktop.opened, (QList<QUrl> {QUrl(c.url)}));

    // Other buttons, and a release away from the label, are no click.
    desktop.opened.clear();
    QTest::mouseClick(label, Qt::RightButton);
    QTest::mousePress(label, Qt::LeftButton);
    // The release goes to the label that took the press, at a point 20 pixels beyond its lower
    // right corner, as when the user drags off to cancel.
    QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(label->width() + 20, label->height() + 20));
    EXPECT_TRUE(desktop.opened.isEmpty());
    EXPECT_TRUE(about.isVisible());
}

INSTANTIATE_TEST_SUITE_P(Links, AboutLinkTest,
    ::testing::Values(LinkCase {"Mail", &TFormAbout::Label1, u"mailto:"_s + QString::fromUtf8(LPT_SUPPORT_EMAIL)},
        LinkCase {"Web", &TFormAbout::Label6, QString::fromUtf8(LPT_SUPPORT_WEB)}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(AboutDialogTest, LinksWorkWhileShownByTheCommand)
{
    createForms();
    UrlRecorder desktop;
    runAbout([](TFormAbout &about) {
        QTest::mouseClick(about.Label1, Qt::LeftButton);
        QTest::mouseClick(about.Label6, Qt::LeftButton);
        about.BitBtn1->click();
    });
    // The order follows the two clicks, mail before web, and proves that the links react inside
    // the modal loop as well.
    EXPECT_EQ(desktop.opened, (QList<QUrl> {TFormAbout::SupportMailUrl(), TFormAbout::SupportWebUrl()}));
}

} // namespace

#include "AboutDialogTest.moc"
