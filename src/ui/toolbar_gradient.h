// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QToolBar;
class QWidget;

namespace quellix::ui {

// Gives the toolbar of `window` its gradient background and its buttons' small caption font,
// and keeps the gradient fitting the window's palette whenever that changes: the light
// gradient the toolbar was drawn with on a light palette, one from the palette's button colour
// on a dark palette, where the buttons' light captions would not read on the light one.
void paintToolbarGradient(QToolBar& toolbar, QWidget& window);

} // namespace quellix::ui
