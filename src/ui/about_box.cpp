// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/about_box.h"

#include "ui/icon_set.h"
#include "ui/palette_colours.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>
#include <qdrawutil.h>

namespace quellix::ui {
namespace {

constexpr int kGradientSteps = 100;
const QColor kGradientStart(0, 0, 255);
const QColor kGradientEnd(0, 0, 0);
const QColor kText(255, 255, 255);
// Sky blue, light enough to read on both ends of the gradient.
const QColor kLinkColour(0xa6, 0xca, 0xf0);

// The smallest the panel and "OK" may be, as the box was drawn.
const QSize kPanelSize(293, 145);
const QSize kButtonSize(75, 25);

// The names the program's layout gives the box and its controls.
constexpr char kBoxName[] = "AboutBox";
constexpr char kPanelName[] = "Panel1";
constexpr char kIconName[] = "ProgramIcon";
constexpr char kProductNameName[] = "ProductName";
constexpr char kVersionName[] = "Version";
constexpr char kCopyrightName[] = "Copyright";
constexpr char kCommentsName[] = "Comments";
constexpr char kVisitLabelName[] = "Label1";
constexpr char kSiteLinkName[] = "TntLabel1";
constexpr char kNewerVersionLabelName[] = "Label2";
constexpr char kOkButtonName[] = "OKButton";

// The panel on the gradient: transparent, framed by a lowered outer and a raised inner bevel.
// It is never smaller than it was drawn, and larger when its lines need it.
class BevelPanel : public QWidget {
public:
    using QWidget::QWidget;

    QSize minimumSizeHint() const override { return QWidget::minimumSizeHint().expandedTo(kPanelSize); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QPalette& colours = palette();
        qDrawShadeRect(&painter, rect(), colours, true, 1);
        qDrawShadeRect(&painter, rect().adjusted(2, 2, -2, -2), colours, false, 1);
    }
};

QLabel* textLabel(const QString& text, const char* objectName, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(objectName));
    return label;
}

// The part of an address a reader knows a site by: "quellix.example.org" of
// "https://quellix.example.org/", the document's name of a local file, or the whole text
// when it names neither.
QString siteName(const QString& address)
{
    const QUrl url = QUrl::fromUserInput(address);
    if (url.isLocalFile() && !url.fileName().isEmpty())
        return url.fileName();
    const QString host = url.host();
    return host.isEmpty() ? address : host;
}

} // namespace

AboutBox::AboutBox(QWidget* parent) : ProgramDialog(QString::fromLatin1(kBoxName), tr("About"), QSize(309, 187), parent)
{
    auto* panel = new BevelPanel(this);
    panel->setObjectName(QString::fromLatin1(kPanelName));

    auto* icon = new QLabel(panel);
    icon->setObjectName(QString::fromLatin1(kIconName));
    icon->setPixmap(applicationIcon().pixmap(32, 32));
    icon->setFixedSize(32, 32);
    QLabel* productName = textLabel(tr("Quellix"), kProductNameName, panel);
    QFont nameFont = productName->font();
    nameFont.setBold(true);
    nameFont.setPointSizeF(nameFont.pointSizeF() * 1.25);
    productName->setFont(nameFont);
    QLabel* version = textLabel(tr("Version %1").arg(QStringLiteral(QUELLIX_VERSION)), kVersionName, panel);
    QLabel* copyright = textLabel(tr("Copyright \u00a9 the Quellix developers"), kCopyrightName, panel);
    QLabel* comments = textLabel(tr("Made by the Quellix project. Removes spam from your webmail inbox."),
                                 kCommentsName, panel);
    comments->setWordWrap(true);

    visitLabel_ = textLabel(tr("Visit"), kVisitLabelName, panel);
    siteLink_ = new QLabel(panel);
    siteLink_->setObjectName(QString::fromLatin1(kSiteLinkName));
    QFont linkFont = siteLink_->font();
    linkFont.setUnderline(true);
    siteLink_->setFont(linkFont);
    siteLink_->setCursor(Qt::PointingHandCursor);
    siteLink_->installEventFilter(this);
    newerVersionLabel_ = textLabel(tr("to check for a newer version."), kNewerVersionLabelName, panel);

    auto* heading = new QVBoxLayout;
    heading->setSpacing(2);
    heading->addWidget(productName);
    heading->addWidget(version);
    auto* top = new QHBoxLayout;
    top->setSpacing(10);
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addLayout(heading);
    top->addStretch();
    auto* linkLine = new QHBoxLayout;
    linkLine->setSpacing(4);
    linkLine->addWidget(visitLabel_);
    linkLine->addWidget(siteLink_);
    linkLine->addWidget(newerVersionLabel_);
    linkLine->addStretch();
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(8, 8, 8, 8);
    panelLayout->setSpacing(6);
    panelLayout->addLayout(top);
    panelLayout->addWidget(copyright);
    panelLayout->addWidget(comments);
    panelLayout->addStretch();
    panelLayout->addLayout(linkLine);

    okButton_ = new QPushButton(tr("OK"), this);
    okButton_->setObjectName(QString::fromLatin1(kOkButtonName));
    okButton_->setMinimumSize(kButtonSize);
    okButton_->setDefault(true);
    // Only "OK", Enter and the close box close the box.
    keepOpenOnEscape();
    connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);

    // The panel fills the box but for a margin; "OK" sits centred below it.
    auto* content = new QVBoxLayout;
    content->setContentsMargins(8, 8, 8, 5);
    content->setSpacing(4);
    content->addWidget(panel, 1);
    content->addWidget(okButton_, 0, Qt::AlignHCenter);
    setContent(content);
    // Blue to black with white text as drawn; a dark palette's own colours on a dark desktop.
    paintDesignedGradient(Qt::Horizontal, kGradientStart, kGradientEnd, kText);
}

void AboutBox::followPalette()
{
    // The link keeps its sky blue, or the palette's link colour on a dark palette, where that
    // reads on both ends of the gradient; else it moves toward the text colour until it does.
    const auto [from, to] = *gradientEnds();
    const QColor wanted = isDarkPalette(palette()) ? palette().color(QPalette::Link) : kLinkColour;
    const QColor text = labelTextColour();
    QPalette linkColours = siteLink_->palette();
    linkColours.setColor(QPalette::WindowText, readableOn(to, readableOn(from, wanted, text), text));
    siteLink_->setPalette(linkColours);
}

void AboutBox::setMakerWebSite(const QString& address)
{
    siteLink_->setText(siteName(address));
}

void AboutBox::paintEvent(QPaintEvent*)
{
    // Left to right, in kGradientSteps bands.
    const auto [start, end] = *gradientEnds();
    QPainter painter(this);
    for (int step = 0; step < kGradientSteps; ++step) {
        const int left = width() * step / kGradientSteps;
        const int right = width() * (step + 1) / kGradientSteps;
        const auto band = [step](int from, int to) { return from + (to - from) * step / (kGradientSteps - 1); };
        painter.fillRect(QRect(left, 0, right - left, height()),
                         QColor(band(start.red(), end.red()), band(start.green(), end.green()),
                                band(start.blue(), end.blue())));
    }
}

void AboutBox::showEvent(QShowEvent* event)
{
    ProgramDialog::showEvent(event);
    // Centred on the screen, not over the window that happens to be active, at the size its
    // lines need now.
    layout()->activate();
    if (const QScreen* where = screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(where->availableGeometry().center());
        move(frame.topLeft());
    }
    okButton_->setFocus();
}

bool AboutBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == siteLink_ && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && siteLink_->rect().contains(mouse->position().toPoint()))
            emit linkClicked();
    }
    return ProgramDialog::eventFilter(watched, event);
}

} // namespace quellix::ui
