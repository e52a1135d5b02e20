#include "app/About.h"

#include "app/Artwork.h"
#include "app/Lpt.h"
#include "platform/widgets/Application.h"

#include "BuildSettings.h"

#include <QDesktopServices>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

QLabel *makeLabel(QWidget *parent, const QString &name, const QString &text, QRect geometry)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    return label;
}

void makeLink(QLabel *label)
{
    QFont font = label->font();
    font.setUnderline(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::blue);
    label->setPalette(palette);
    label->setCursor(Qt::PointingHandCursor);
}

} // namespace

TFormAbout::TFormAbout(QWidget *parent) : QDialog(parent)
{
    setObjectName(u"FormAbout"_s);
    setWindowTitle(u"О программе"_s);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(378, 183);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(u"Panel1"_s);
    Panel1->setGeometry(8, 8, 57, 57);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setAutoFillBackground(true);
    QPalette tip = Panel1->palette();
    tip.setColor(QPalette::Window, tip.color(QPalette::ToolTipBase));
    Panel1->setPalette(tip);
    Image1 = makeLabel(Panel1, u"Image1"_s, QString(), QRect(8, 8, 41, 41));
    Image1->setPixmap(ApplicationPicture(41));

    Label3 = makeLabel(this, u"Label3"_s, u"Управление каналами"_s, QRect(80, 16, 290, 20));
    QFont title = Label3->font();
    title.setPixelSize(16);
    Label3->setFont(title);
    QPalette maroon = Label3->palette();
    maroon.setColor(QPalette::WindowText, QColor(128, 0, 0));
    Label3->setPalette(maroon);

    Panel2 = makeLabel(this, u"Panel2"_s, QStringLiteral(LPT_RELEASE_YEAR), QRect(182, 66, 65, 25));
    Panel2->setAlignment(Qt::AlignCenter);
    Panel2->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel2->setLineWidth(1);

    GroupBox1 = new QGroupBox(u"Тех. поддержка"_s, this);
    GroupBox1->setObjectName(u"GroupBox1"_s);
    GroupBox1->setGeometry(8, 96, 281, 81);
    Label5 = makeLabel(GroupBox1, u"Label5"_s, u"Сайт:"_s, QRect(24, 24, 60, 13));
    Label6 = makeLabel(GroupBox1, u"Label6"_s, QStringLiteral(LPT_SUPPORT_WEB), QRect(88, 24, 172, 13));
    Label2 = makeLabel(GroupBox1, u"Label2"_s, u"E-mail:"_s, QRect(24, 56, 60, 16));
    Label1 = makeLabel(GroupBox1, u"Label1"_s, QStringLiteral(LPT_SUPPORT_EMAIL), QRect(88, 54, 172, 16));
    for (QLabel *link : {Label6, Label1}) {
        makeLink(link);
        link->installEventFilter(this);
    }

    BitBtn1 = new QPushButton(u"Закрыть"_s, this);
    BitBtn1->setObjectName(u"BitBtn1"_s);
    BitBtn1->setGeometry(296, 120, 75, 25);
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
}

int TFormAbout::ShowModal()
{
    return exec();
}

void TFormAbout::keyPressEvent(QKeyEvent *event)
{
    // The dialog has no cancel button, so Esc does nothing.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TFormAbout::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (watched == Label1)
            Application::Guarded([this] { Label1Click(); });
        else if (watched == Label6)
            Application::Guarded([this] { Label6Click(); });
    }
    return QDialog::eventFilter(watched, event);
}

void TFormAbout::Label1Click()
{
    QDesktopServices::openUrl(QUrl(u"mailto:"_s + QStringLiteral(LPT_SUPPORT_EMAIL)));
}

void TFormAbout::Label6Click()
{
    QDesktopServices::openUrl(QUrl(QStringLiteral(LPT_SUPPORT_WEB)));
}

void TMainForm::ItemAboutClick()
{
    TFormAbout about(this);
    about.ShowModal();
}
