// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/toolbar_gradient.h"

#include "ui/palette_colours.h"

#include <QEvent>
#include <QToolBar>
#include <QWidget>

namespace quellix::ui {
namespace {

// The toolbar's gradient as it was drawn, top to bottom.
const QColor kDrawnTop(0xfd, 0xfd, 0xfd);
const QColor kDrawnBottom(0xc9, 0xd6, 0xea);

QString styleSheetFor(const QPalette& palette)
{
    const auto [top, bottom] = isDarkPalette(palette) ? paletteGradient(palette, QPalette::Button)
                                                      : std::pair{kDrawnTop, kDrawnBottom};
    return QStringLiteral("QToolBar#%1 { border: none; spacing: 0px; background: qlineargradient("
                          "x1:0, y1:0, x2:0, y2:1, stop:0 %2, stop:1 %3); }"
                          // The buttons are 56 pixels wide; a smaller caption font keeps "Unkn
                          // Only" and "Start Chk" whole with the desktop's wider fonts.
                          "QToolBar#%1 QToolButton { font-size: 7pt; padding: 0px; }")
        .arg(QStringLiteral("ToolBar1"), top.name(), bottom.name());
}

// Sets the style sheet anew when the palette of the window the toolbar stands in changed. The
// window is watched, not the toolbar: a style sheet gives the toolbar a palette of its own,
// which no longer follows the window's.
class PaletteFollower : public QObject {
public:
    PaletteFollower(QToolBar& toolbar, QWidget& window) : QObject(&toolbar), toolbar_(toolbar), window_(window)
    {
        follow();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &window_ && event->type() == QEvent::PaletteChange)
            follow();
        return QObject::eventFilter(watched, event);
    }

private:
    void follow()
    {
        const QString sheet = styleSheetFor(window_.palette());
        // Setting the same sheet again would polish the buttons anew for nothing.
        if (sheet != toolbar_.styleSheet())
            toolbar_.setStyleSheet(sheet);
    }

    QToolBar& toolbar_;
    QWidget& window_;
};

} // namespace

void paintToolbarGradient(QToolBar& toolbar, QWidget& window)
{
    window.installEventFilter(new PaletteFollower(toolbar, window));
}

} // namespace quellix::ui
