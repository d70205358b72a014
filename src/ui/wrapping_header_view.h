// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHeaderView>

namespace quellix::ui {

// The column header of a pane whose caption is a whole sentence: where the column is too
// narrow for the caption on one line, the caption wraps onto more lines and the header grows
// to hold them, instead of being cut off. Where one line holds it, the header looks as any.
class WrappingHeaderView : public QHeaderView {
    Q_OBJECT

public:
    // `alignment`: the captions' alignment as the header had it; it keeps it.
    WrappingHeaderView(Qt::Alignment alignment, QWidget* parent);

    QSize sizeHint() const override;

private:
    // How much higher than one line the caption of `logicalIndex` is at its section's present
    // width.
    int extraCaptionHeight(int logicalIndex) const;
};

} // namespace quellix::ui
