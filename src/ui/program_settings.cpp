// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/program_settings.h"

namespace quellix::ui {
namespace {

// Where the "Yahoo" button goes; unset or empty for the default.
constexpr std::string_view kWebmailStartPageName = "WebmailStartPage";

// A value that was never stored and one stored as empty text both give `fallback`, so callers need
// not tell the two apart.
std::string textOr(const SettingsStore& settings, std::string_view name, std::string_view fallback)
{
    const auto text = settings.readText(kProgramKey, name);
    return text && !text->empty() ? *text : std::string(fallback);
}

} // namespace

std::string webmailStartPage(const SettingsStore& settings)
{
    return textOr(settings, kWebmailStartPageName, "https://mail.yahoo.com/");
}

// Passing an empty fallback makes "nothing kept" visible to the caller, where webmailStartPage
// would hide it behind its default address.
std::string keptWebmailStartPage(const SettingsStore& settings)
{
    return textOr(settings, kWebmailStartPageName, {});
}

void setWebmailStartPage(SettingsStore& settings, std::string_view address)
{
    // textOr would read a stored empty text as unset too; removing the value leaves no meaningless
    // entry behind.
    if (address.empty())
        settings.remove(kProgramKey, kWebmailStartPageName);
    else
        settings.write(kProgramKey, kWebmailStartPageName, std::string(address));
}

std::string makerWebSite(const SettingsStore& settings, std::string_view fallback)
{
    return textOr(settings, "MakerWebSite", fallback);
}

} // namespace quellix::ui
