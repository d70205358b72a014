// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "rules/rule_entry.h"

#include <QString>

#include <memory>
#include <optional>

class QMimeData;

namespace quellix::ui {

// What a drag from a list view of the program carries: entries with their bytes and flags,
// in list order, under a MIME type of the program's own.
QString draggedEntriesMimeType();
std::unique_ptr<QMimeData> draggedEntriesData(const RuleList& entries);
// The entries a drag of the program carries; none for other data.
std::optional<RuleList> draggedEntries(const QMimeData& dragged);

} // namespace quellix::ui
