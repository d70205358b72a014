#include "ui/about_box.h"

#include "ui/icon_set.h"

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
// Sky blue, light enough to read on the dark end of the gradient.
const QColor kLinkColour(0xa6, 0xca, 0xf0);

const QRect kPanelRect(8, 8, 293, 145);
const QSize kButtonSize(75, 25);
constexpr int kLinkLineSpacing = 4;
constexpr qreal kSmallestLinkPoints = 6;

// The panel on the gradient: transparent, framed by a lowered outer and a raised inner bevel.
class BevelPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QPalette& colours = palette();
        qDrawShadeRect(&painter, rect(), colours, true, 1);
        qDrawShadeRect(&painter, rect().adjusted(2, 2, -2, -2), colours, false, 1);
    }
};

QLabel* textLabel(const QString& text, const char* name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, kText);
    label->setPalette(colours);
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

AboutBox::AboutBox(QWidget* parent)
    : ProgramDialog(QStringLiteral("AboutBox"), QStringLiteral("About"), QSize(309, 187), parent)
{
    // MS Sans Serif is rarely installed here; a font of the same narrow build keeps the lines
    // of the small box whole.
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                      QStringLiteral("Nimbus Sans"), QStringLiteral("Helvetica")});
    font.setPointSize(8);
    setFont(font);

    auto* panel = new BevelPanel(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setGeometry(kPanelRect);

    auto* icon = new QLabel(panel);
    icon->setObjectName(QStringLiteral("ProgramIcon"));
    icon->setPixmap(applicationIcon().pixmap(32, 32));
    icon->setFixedSize(32, 32);
    QFont nameFont = font;
    nameFont.setBold(true);
    nameFont.setPointSize(10);
    QLabel* productName = textLabel(QStringLiteral("Quellix"), "ProductName", panel);
    productName->setFont(nameFont);
    QLabel* version = textLabel(QStringLiteral("Version %1").arg(QStringLiteral(QUELLIX_VERSION)),
                                "Version", panel);
    QLabel* copyright = textLabel(QStringLiteral("Copyright \u00a9 the Quellix developers"),
                                  "Copyright", panel);
    QLabel* comments = textLabel(QStringLiteral("Made by the Quellix project. Removes spam from "
                                                "your webmail inbox."),
                                 "Comments", panel);
    comments->setWordWrap(true);

    Label1 = textLabel(QStringLiteral("Visit"), "Label1", panel);
    TntLabel1 = new QLabel(panel);
    TntLabel1->setObjectName(QStringLiteral("TntLabel1"));
    QFont linkFont = font;
    linkFont.setUnderline(true);
    TntLabel1->setFont(linkFont);
    QPalette linkColours = TntLabel1->palette();
    linkColours.setColor(QPalette::WindowText, kLinkColour);
    TntLabel1->setPalette(linkColours);
    TntLabel1->setCursor(Qt::PointingHandCursor);
    TntLabel1->installEventFilter(this);
    Label2 = textLabel(QStringLiteral("to check for a newer version."), "Label2", panel);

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
    linkLine->setSpacing(kLinkLineSpacing);
    linkLine->addWidget(Label1);
    linkLine->addWidget(TntLabel1);
    linkLine->addWidget(Label2);
    linkLine->addStretch();
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(8, 8, 8, 8);
    panelLayout->setSpacing(6);
    panelLayout->addLayout(top);
    panelLayout->addWidget(copyright);
    panelLayout->addWidget(comments);
    panelLayout->addStretch();
    panelLayout->addLayout(linkLine);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setFixedSize(kButtonSize);
    OKButton->setDefault(true);
    // Only "OK", Enter and the close box close the box.
    keepOpenOnEscape();
    // Centred under the panel, in the space between the panel and the bottom edge.
    const int below = kPanelRect.bottom() + 1;
    OKButton->move((width() - kButtonSize.width()) / 2,
                   below + (height() - below - kButtonSize.height()) / 2);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

void AboutBox::setMakerWebSite(const QString& address)
{
    TntLabel1->setText(siteName(address));
    fitLinkLine();
}

// The box cannot grow, so a site name too long for the line at the box's font is shown in
// a smaller one rather than cut off.
void AboutBox::fitLinkLine()
{
    const QWidget* panel = TntLabel1->parentWidget();
    const QLayout* line = panel->layout();
    const QMargins margins = line->contentsMargins();
    const int room = panel->width() - margins.left() - margins.right();
    qreal points = font().pointSizeF();
    for (;;) {
        for (QLabel* part : {Label1, TntLabel1, Label2}) {
            QFont smaller = part->font();
            smaller.setPointSizeF(points);
            part->setFont(smaller);
        }
        const int needed = Label1->sizeHint().width() + TntLabel1->sizeHint().width() +
                           Label2->sizeHint().width() + 2 * kLinkLineSpacing;
        if (needed <= room || points <= kSmallestLinkPoints)
            return;
        points -= 0.5;
    }
}

void AboutBox::paintEvent(QPaintEvent*)
{
    // Left to right from blue to black, in kGradientSteps bands.
    QPainter painter(this);
    for (int step = 0; step < kGradientSteps; ++step) {
        const int left = width() * step / kGradientSteps;
        const int right = width() * (step + 1) / kGradientSteps;
        const auto blend = [step](int from, int to) {
            return from + (to - from) * step / (kGradientSteps - 1);
        };
        painter.fillRect(QRect(left, 0, right - left, height()),
                         QColor(blend(kGradientStart.red(), kGradientEnd.red()),
                                blend(kGradientStart.green(), kGradientEnd.green()),
                                blend(kGradientStart.blue(), kGradientEnd.blue())));
    }
}

void AboutBox::showEvent(QShowEvent* event)
{
    ProgramDialog::showEvent(event);
    // Centred on the screen, not over the window that happens to be active.
    if (const QScreen* where = screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(where->availableGeometry().center());
        move(frame.topLeft());
    }
    OKButton->setFocus();
}

bool AboutBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == TntLabel1 && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && TntLabel1->rect().contains(mouse->position().toPoint()))
            emit linkClicked();
    }
    return ProgramDialog::eventFilter(watched, event);
}

} // namespace quellix::ui
