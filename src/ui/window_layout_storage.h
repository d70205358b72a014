// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/settings_store.h"

#include <QRect>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

class QWidget;

namespace quellix::ui {

// One size of the window kept between runs: its value name ("Panel2_Width") and how to read
// and set it. A size that the layout decides by itself has no setter.
struct StoredSize {
    std::string name;
    std::function<int()> get;
    std::function<void(int)> set;
};

// "left,top,right,bottom" of a rectangle, as the placement values keep it.
std::string formatRectText(const QRect& rect);
std::optional<QRect> parseRectText(const std::string& text);

// A kept placement that cannot be used: its text is damaged.
class LayoutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Keeps the main window's placement (state, normal rectangle, the screen it was on) and its
// pane sizes under one settings key. Restoring is done once, at the first showing; saving when
// the window's close is confirmed.
class WindowLayoutStorage {
public:
    WindowLayoutStorage(SettingsStore& settings, std::string key);

    // Sets the window's normal rectangle and state. Throws LayoutError when the placement text
    // is damaged; a missing value leaves the designed layout.
    void restorePlacement(QWidget& window) const;

    // Sets the sizes that were kept; missing or unusable values are passed over.
    void restoreSizes(const std::vector<StoredSize>& sizes) const;

    // Writes every value. Throws IoError when the settings cannot be written.
    void save(const QWidget& window, const std::vector<StoredSize>& sizes) const;

private:
    SettingsStore& settings_;
    std::string key_;
};

} // namespace quellix::ui
