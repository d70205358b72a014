// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/wrapping_header_view.h"

#include <QFontMetrics>
#include <QStyle>

#include <algorithm>
#include <limits>

namespace quellix::ui {

WrappingHeaderView::WrappingHeaderView(Qt::Alignment alignment, QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    // The alignment reaches the style's text drawing as its flags, where the wrap flag counts.
    setDefaultAlignment(alignment | Qt::Alignment(Qt::TextWordWrap));
    // An elided caption would be cut to one line before it is wrapped.
    setTextElideMode(Qt::ElideNone);
}

int WrappingHeaderView::extraCaptionHeight(int logicalIndex) const
{
    if (model() == nullptr)
        return 0;
    const QString caption = model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
    // The style draws a caption inside a margin on each side.
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
    const int width = std::max(1, sectionSize(logicalIndex) - 2 * margin);
    const QFontMetrics metrics = fontMetrics();
    const QRect lines = metrics.boundingRect(QRect(0, 0, width, std::numeric_limits<int>::max() / 2),
                                             static_cast<int>(defaultAlignment()), caption);
    const int lineCount = std::max(1, (lines.height() + metrics.lineSpacing() / 2) / metrics.lineSpacing());
    return (lineCount - 1) * metrics.lineSpacing();
}

QSize WrappingHeaderView::sizeHint() const
{
    // As high as a header with one line of caption, and higher by the lines a caption adds.
    QSize hint = QHeaderView::sizeHint();
    int extra = 0;
    for (int section = 0; section < count(); ++section) {
        if (!isSectionHidden(section))
            extra = std::max(extra, extraCaptionHeight(section));
    }
    hint.setHeight(hint.height() + extra);
    return hint;
}

} // namespace quellix::ui
