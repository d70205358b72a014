// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/dragged_entries.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>

namespace quellix::ui {

QString draggedEntriesMimeType()
{
    // The number of entries, then each entry's bytes and flag.
    return QStringLiteral("application/x-quellix-rule-entries");
}

std::unique_ptr<QMimeData> draggedEntriesData(const RuleList& entries)
{
    QByteArray encoded;
    QDataStream out(&encoded, QIODevice::WriteOnly);
    // The cast fixes the count at 32 bits, the width draggedEntries reads back; a bare size type
    // varies by platform.
    out << static_cast<quint32>(entries.size());
    for (const RuleEntry& entry : entries)
        out << QByteArray::fromStdString(entry.text) << entry.exact;
    auto dragged = std::make_unique<QMimeData>();
    dragged->setData(draggedEntriesMimeType(), encoded);
    return dragged;
}

std::optional<RuleList> draggedEntries(const QMimeData& dragged)
{
    if (!dragged.hasFormat(draggedEntriesMimeType()))
        return std::nullopt;
    QDataStream in(dragged.data(draggedEntriesMimeType()));
    quint32 count = 0;
    in >> count;
    RuleList entries;
    // The count comes from the data, so the stream status also bounds the loop. With a count of 3
    // but bytes for two entries, the third read fails, a third entry is still pushed, the loop
    // ends, and the check below discards the whole list.
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QByteArray text;
        bool exact = false;
        in >> text >> exact;
        entries.push_back({text.toStdString(), exact});
    }
    if (in.status() != QDataStream::Ok)
        return std::nullopt;
    return entries;
}

} // namespace quellix::ui
