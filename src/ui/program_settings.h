// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/settings_store.h"

#include <string>
#include <string_view>

// The program's own settings beside the window layout and the day counters.
namespace quellix::ui {

inline constexpr std::string_view kProgramKey = "Software\\Quellix";

// "WebmailStartPage": where the "Yahoo" button goes to sign in.
std::string webmailStartPage(const SettingsStore& settings);
// The address the user set there; empty when the default is used.
std::string keptWebmailStartPage(const SettingsStore& settings);
// Keeps `address` as the start page; an empty one removes it, so the default is used again.
// Throws IoError.
void setWebmailStartPage(SettingsStore& settings, std::string_view address);

// "MakerWebSite": opened by "Update" and the About box's link; `fallback` when it is not set.
std::string makerWebSite(const SettingsStore& settings, std::string_view fallback);

} // namespace quellix::ui
