// SPDX-License-Identifier: GPL-3.0-or-later
#include "mailpage/layout_file.h"

#include "mailpage/layout_selectors.h"
#include "platform/json_data_file.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <set>
#include <utility>

namespace quellix::mailpage {
namespace {

using nlohmann::json;

// The format is looked at before any other key, so that a newer program's file is refused
// as that rather than for a key this program does not know yet.
void checkFormat(JsonKeys& keys)
{
    constexpr std::string_view kFormatKey = "quellix-layout";
    const json& format = keys.required(kFormatKey);
    // A higher integer has to be caught here, since the test below would refuse it too, but with
    // the message meant for a wrong value.
    if (format.is_number_integer() && format.get<long long>() > kLayoutFormat)
        throw LayoutFileError("made for a newer Quellix: layout format " + std::to_string(format.get<long long>()) +
                              ", this one reads format " + std::to_string(kLayoutFormat));
    // Reached with a lower integer or with a value of another type. The type is tested first, so
    // get() is never called on a string or an object; a number written with a fraction, such as
    // 1.0, is refused as well.
    if (!format.is_number_integer() || format.get<long long>() != kLayoutFormat)
        throw LayoutFileError(keys.name(kFormatKey) + " must be " + std::to_string(kLayoutFormat));
}

// The match is exact, case included: "Click" is refused. There is no default gesture, so a new one
// needs a branch here and a place in the error text.
SelectGesture gestureNamed(JsonKeys& keys, std::string_view key)
{
    const std::string gesture = keys.text(key);
    if (gesture == "click")
        return SelectGesture::Click;
    if (gesture == "control-click")
        return SelectGesture::ControlClick;
    throw LayoutFileError(keys.name(key) + " must be \"click\" or \"control-click\"");
}

} // namespace

// Reads the keys one by one into a layout and checks the selectors once all are in. A
// LayoutFileError leaves before the return, so no caller sees a half-filled layout. The name is
// the caller's and is not read from the document.
SiteLayout parseLayoutFile(std::string_view bytes, std::string name)
{
    const json document = parseJsonObject(bytes);
    JsonKeys keys(document, "");
    checkFormat(keys);

    SiteLayout layout;
    layout.name = std::move(name);
    layout.caption = keys.text("caption");
    layout.inboxPage = keys.texts("inbox", keys.required("inbox"));
    // required() covers a missing key; this covers one that is there but lists nothing.
    if (layout.inboxPage.empty())
        throw LayoutFileError(keys.name("inbox") + " must name at least one selector");
    if (const json* signedOut = keys.find("signedOut"))
        layout.signedOutPage = keys.texts("signedOut", *signedOut);
    layout.list = keys.text("list");
    layout.rows = keys.text("rows");
    layout.identityAttribute = keys.text("identity");
    layout.titleText = keys.text("title");
    layout.senderText = keys.text("sender");
    // The object may be left out as a whole, and both fields then keep their defaults. Once it is
    // there, its two keys are read with text(), not optionalText().
    if (const json* senderAddress = keys.find("senderAddress")) {
        JsonKeys address = keys.object("senderAddress", *senderAddress);
        layout.senderAddress = address.text("element");
        layout.senderAddressAttribute = address.text("attribute");
        address.refuseUnknownKeys();
    }
    JsonKeys select = keys.object("select", keys.required("select"));
    layout.selectGesture = gestureNamed(select, "gesture");
    layout.selectTarget = select.text("target");
    select.refuseUnknownKeys();
    layout.selectedRow = keys.text("selected");
    layout.deleteControl = keys.text("delete");
    layout.checkMailControl = keys.text("checkMail");
    layout.listBusy = keys.optionalText("busy");
    if (const json* outcome = keys.find("deleteOutcome")) {
        JsonKeys notices = keys.object("deleteOutcome", *outcome);
        layout.deleteConfirmed = notices.text("confirmed");
        layout.deleteRefused = notices.text("refused");
        notices.refuseUnknownKeys();
    }
    layout.changesInPlace = keys.flag("changesInPlace");
    // Stays after the last lookup on `keys`, optional ones included: the call is given no list of
    // allowed keys. The nested objects have readers of their own and are checked where they are
    // read.
    keys.refuseUnknownKeys();
    // A selector outside what the readers of pages understand would match nothing, or
    // something else, without a word.
    if (const auto problem = selectorProblem(layout))
        throw LayoutFileError(*problem);
    return layout;
}

// Later folders override earlier ones by file name without its extension. With folders A and B
// that both hold x.json, B's is loaded and A's is skipped. The catalog therefore lists the last
// folder's layouts first, and its problems gather across all folders.
LayoutCatalog loadLayoutFolders(std::span<const std::string> folders)
{
    LayoutCatalog catalog;
    std::set<std::string, std::less<>> names;
    // From the last folder to the first: a name taken there is taken for good, and the file of
    // that name in an earlier folder is not even read.
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
        for (const std::filesystem::path& file : jsonFilesIn(*folder, catalog.problems)) {
            std::string name = file.stem().string();
            if (names.contains(name))
                continue;
            // The parser gets a copy of the name, as the original is still needed for the set
            // below.
            std::optional<SiteLayout> layout = parsedDataFile(file, kLayoutFileMaxBytes, catalog.problems,
                                                              [&name](std::string_view bytes) {
                                                                  return parseLayoutFile(bytes, name);
                                                              });
            // Only a file that gave a layout takes its name. When B's x.json gives none, A's
            // x.json is still tried and can stand in for it.
            if (layout) {
                catalog.layouts.push_back(std::move(*layout));
                names.insert(std::move(name));
            }
        }
    }
    return catalog;
}

} // namespace quellix::mailpage
