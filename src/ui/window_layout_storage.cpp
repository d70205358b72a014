// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/window_layout_storage.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace quellix::ui {
namespace {

// The show states the placement keeps.
constexpr std::uint32_t kShowNormal = 1;
// These numbers are stored as "ShowCmd" and compared again at the next start, so changing one
// would misread layouts already saved.
constexpr std::uint32_t kShowMinimized = 2;
constexpr std::uint32_t kShowMaximized = 3;

// Saved with the rectangle, which is in pixels: restorePlacement() uses the rectangle only where
// this number is the same.
std::uint32_t pixelsPerInch(const QWidget& window)
{
    return static_cast<std::uint32_t>(window.logicalDpiY());
}

// The same placement text again under a name that tells the screen size, so a window saved on
// one screen size is put back there on that size.
std::string screenName(const std::string& name, const QWidget& window)
{
    // On a 1920 by 1080 screen "NormPos" becomes "NormPos(1920x1080)"; without a screen the size
    // is Qt's invalid one and the name ends in "(-1x-1)".
    const QScreen* screen = window.screen();
    const QSize size = screen ? screen->geometry().size() : QSize();
    return name + "(" + std::to_string(size.width()) + "x" + std::to_string(size.height()) + ")";
}

} // namespace

// The right and bottom edges lie one past the last pixel, unlike QRect::right() and bottom(). A
// rectangle at 10,20 of 300 by 200 gives "10,20,310,220", and parseRectText() subtracts its way
// back to 300 by 200.
std::string formatRectText(const QRect& rect)
{
    return std::to_string(rect.left()) + "," + std::to_string(rect.top()) + "," +
           std::to_string(rect.left() + rect.width()) + "," + std::to_string(rect.top() + rect.height());
}

std::optional<QRect> parseRectText(const std::string& text)
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int consumed = 0;
    // %n stores how many characters were read and does not count among the four conversions.
    // "1,2,3,4x" converts four numbers but consumes 7 of 8 characters, so the trailing text is
    // refused.
    if (std::sscanf(text.c_str(), "%d,%d,%d,%d%n", &left, &top, &right, &bottom, &consumed) != 4 ||
        static_cast<std::size_t>(consumed) != text.size() || right < left || bottom < top)
        return std::nullopt;
    return QRect(left, top, right - left, bottom - top);
}

WindowLayoutStorage::WindowLayoutStorage(SettingsStore& settings, std::string key)
    : settings_(settings), key_(std::move(key))
{
}

void WindowLayoutStorage::restorePlacement(QWidget& window) const
{
    settings_.readNumber(key_, "FormVersion");
    // A missing number never equals the window's, so a first start skips the rectangle; the state
    // below is still looked at.
    if (settings_.readNumber(key_, "PixelsPerInch") == pixelsPerInch(window)) {
        // The text kept for this screen size goes first; plain "NormPos" is the fallback.
        auto text = settings_.readText(key_, screenName("NormPos", window));
        if (!text)
            text = settings_.readText(key_, "NormPos");
        if (text) {
            const auto rect = parseRectText(*text);
            if (!rect)
                throw LayoutError("The saved window position \"" + *text + "\" is not valid");
            window.setGeometry(*rect);
        }
    }
    // Set after the rectangle, so that leaving the maximized state returns to it. A missing or
    // unknown number leaves the state alone.
    switch (settings_.readNumber(key_, "ShowCmd").value_or(kShowNormal)) {
    case kShowMaximized:
        window.setWindowState(Qt::WindowMaximized);
        break;
    case kShowMinimized:
        window.setWindowState(Qt::WindowMinimized);
        break;
    default:
        break;
    }
}

void WindowLayoutStorage::restoreSizes(const std::vector<StoredSize>& sizes) const
{
    for (const StoredSize& size : sizes) {
        const auto value = settings_.readNumber(key_, size.name);
        // The limit is checked before the cast, so a huge number cannot turn into a negative size:
        // 100000 is set, 100001 is passed over.
        if (value && size.set && *value <= 100000)
            size.set(static_cast<int>(*value));
    }
}

void WindowLayoutStorage::save(const QWidget& window, const std::vector<StoredSize>& sizes) const
{
    // A minimized window can be maximized as well; minimized is tested first and wins.
    const std::uint32_t showCmd = window.isMinimized()   ? kShowMinimized
                                  : window.isMaximized() ? kShowMaximized
                                                         : kShowNormal;
    // A maximized window's own geometry is the filled screen, so the normal one is kept when Qt
    // has it.
    const std::string normal = formatRectText(window.normalGeometry().isValid() ? window.normalGeometry()
                                                                                : window.geometry());
    const std::string minMax = "-1,-1,-1,-1"; // the desktop places minimized and maximized windows
    std::vector<std::pair<std::string, SettingsValue>> values{
        {"FormVersion", std::uint32_t{0}},
        {"ShowCmd", showCmd},
        {"Flags", std::uint32_t{0}},
        {"PixelsPerInch", pixelsPerInch(window)},
        {"MinMaxPos", minMax},
        {"NormPos", normal},
        {screenName("MinMaxPos", window), minMax},
        {screenName("NormPos", window), normal},
    };
    // Without the floor at 0, a size of -1 would be stored as 4294967295. A size without a setter
    // is saved too, so each one needs a getter.
    for (const StoredSize& size : sizes)
        values.emplace_back(size.name, static_cast<std::uint32_t>(std::max(0, size.get())));
    settings_.write(key_, std::move(values));
}

} // namespace quellix::ui
