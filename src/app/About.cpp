#include "app/About.h"

#include "app/Artwork.h"
#include "app/Lpt.h"
#include "app/OutputsTexts.h"
#include "platform/widgets/Application.h"

#include "BuildSettings.h"

#include <QApplication>
#include <QDesktopServices>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QLabel *makeLabel(QWidget *parent, const QString &name, const QString &text, QRect geometry)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    return label;
}

void paint(QWidget *widget, QPalette::ColorRole role, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(role, color);
    widget->setPalette(palette);
}

// The dialog's fonts are the program's with another size; the title asks for
// the face the layout was drawn with first.
QFont sizedFont(const QWidget *widget, int pixels, const QString &family = {})
{
    QFont font = widget->font();
    if (!family.isEmpty()) {
        QStringList families = font.families();
        families.removeAll(family);
        families.prepend(family);
        font.setFamilies(families);
    }
    font.setPixelSize(pixels);
    return font;
}

void makeLink(QLabel *label)
{
    QFont font = label->font();
    font.setUnderline(true);
    label->setFont(font);
    paint(label, QPalette::WindowText, Qt::blue);
    label->setCursor(Qt::PointingHandCursor);
}

// The addresses are build settings, so a link may need more room than its
// place in the layout gives: it then widens to its text, as far as the group
// box lets it, rather than cutting the address off.
void fitLinkWidth(QLabel *label)
{
    const int room = label->parentWidget()->width() - label->x() - 6;
    const int wanted = std::min(label->sizeHint().width(), room);
    if (wanted > label->width())
        label->resize(wanted, label->height());
}

QString supportEmail()
{
    return QString::fromUtf8(LPT_SUPPORT_EMAIL);
}

QString supportWeb()
{
    return QString::fromUtf8(LPT_SUPPORT_WEB);
}

} // namespace

TFormAbout::TFormAbout(QWidget *parent) : QDialog(parent)
{
    setObjectName(u"FormAbout"_s);
    setWindowTitle(u"О программе"_s);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
        | Qt::WindowCloseButtonHint);
    setFixedSize(378, 183);
    setAutoFillBackground(true);
    paint(this, QPalette::Window, Qt::white);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(u"Panel1"_s);
    Panel1->setGeometry(8, 8, 57, 57);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setLineWidth(1);
    Panel1->setAutoFillBackground(true);
    paint(Panel1, QPalette::Window, Panel1->palette().color(QPalette::ToolTipBase));
    Image1 = makeLabel(Panel1, u"Image1"_s, QString(), QRect(8, 8, 41, 41));
    Image1->setPixmap(ApplicationPicture(41));

    Label3 = makeLabel(this, u"Label3"_s, u"Управление каналами"_s, QRect(80, 16, 290, 20));
    Label3->setFont(sizedFont(Label3, 16, u"MS Sans Serif"_s));
    paint(Label3, QPalette::WindowText, QColor(128, 0, 0));

    // A groove: the outer bevel lowered, the inner one raised.
    Panel2 = makeLabel(this, u"Panel2"_s, QString::fromUtf8(LPT_RELEASE_YEAR), QRect(182, 66, 65, 25));
    Panel2->setAlignment(Qt::AlignCenter);
    Panel2->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Panel2->setLineWidth(1);
    Panel2->setMidLineWidth(0);
    Panel2->setAutoFillBackground(true);
    paint(Panel2, QPalette::Window, Qt::white);

    // Between the title and the year, where the layout has room for two lines.
    LabelPort = makeLabel(this, u"LabelPort"_s, QString(), QRect(80, 38, 290, 26));
    LabelPort->setWordWrap(true);
    LabelPort->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    GroupBox1 = new QGroupBox(u"Тех. поддержка"_s, this);
    GroupBox1->setObjectName(u"GroupBox1"_s);
    GroupBox1->setGeometry(8, 96, 281, 81);
    GroupBox1->setAutoFillBackground(true);
    paint(GroupBox1, QPalette::Window, Qt::white);
    Label5 = makeLabel(GroupBox1, u"Label5"_s, u"Сайт:"_s, QRect(24, 24, 60, 13));
    Label6 = makeLabel(GroupBox1, u"Label6"_s, supportWeb(), QRect(88, 24, 172, 13));
    Label2 = makeLabel(GroupBox1, u"Label2"_s, u"E-mail:"_s, QRect(24, 56, 60, 13));
    Label1 = makeLabel(GroupBox1, u"Label1"_s, supportEmail(), QRect(88, 54, 77, 16));
    Label1->setFont(sizedFont(Label1, 13));
    for (QLabel *link : {Label6, Label1}) {
        makeLink(link);
        fitLinkWidth(link);
        link->installEventFilter(this);
    }

    BitBtn1 = new QPushButton(u"Закрыть"_s, this);
    BitBtn1->setObjectName(u"BitBtn1"_s);
    BitBtn1->setGeometry(296, 120, 75, 25);
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);

    QRect frame(QPoint(), size());
    if (const QScreen *shown = screen())
        frame.moveCenter(shown->availableGeometry().center());
    move(frame.topLeft());
}

int TFormAbout::ShowModal()
{
    return exec();
}

void TFormAbout::ShowPort(const QString &text, const QString &details)
{
    LabelPort->setText(text);
    LabelPort->setToolTip(details);
}

void TFormAbout::keyPressEvent(QKeyEvent *event)
{
    // The dialog has no cancel button, so Esc (or whatever the platform
    // calls Cancel) does nothing.
    if (event->key() == Qt::Key_Escape || event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TFormAbout::eventFilter(QObject *watched, QEvent *event)
{
    // A click is a release of the left button over the label that it was pressed on.
    if (event->type() == QEvent::MouseButtonRelease && (watched == Label1 || watched == Label6)) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const auto *label = static_cast<QLabel *>(watched);
        if (mouse->button() == Qt::LeftButton && label->rect().contains(mouse->position().toPoint())) {
            if (watched == Label1)
                Application::Guarded([this] { Label1Click(); });
            else
                Application::Guarded([this] { Label6Click(); });
        }
    }
    return QDialog::eventFilter(watched, event);
}

QUrl TFormAbout::SupportMailUrl()
{
    return QUrl(u"mailto:"_s + supportEmail());
}

QUrl TFormAbout::SupportWebUrl()
{
    // Like the shell, take "www.example.org" as a web address too.
    return QUrl::fromUserInput(supportWeb());
}

// What the shell makes of a link is not looked at: a system without a mail
// program or a browser simply opens nothing.
void TFormAbout::Label1Click()
{
    QDesktopServices::openUrl(SupportMailUrl());
}

void TFormAbout::Label6Click()
{
    QDesktopServices::openUrl(SupportWebUrl());
}

void TMainForm::ItemAboutClick()
{
    // Owned by the application rather than by this window, and only for as
    // long as it is shown.
    TFormAbout about;
    const TOutputsDescription outputs = Session.Outputs().Description();
    const QString text = windowtext::OutputsAboutText(outputs);
    const QString page = PageAddress();
    about.ShowPort(
        page.isEmpty() ? text : text + u"\nСтраница управления: "_s + page, windowtext::OutputsDetails(outputs));
    about.ShowModal();
}
