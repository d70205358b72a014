// SPDX-License-Identifier: GPL-3.0-or-later
#include "mailpage/layout_file.h"

#include "mailpage/layout_selectors.h"
#include "platform/file_io.h"
#include "platform/io_error.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <utility>

namespace quellix::mailpage {
namespace {

using nlohmann::json;

std::string inQuotes(std::string_view key)
{
    return "\"" + std::string(key) + "\"";
}

bool blank(const std::string& text)
{
    return text.find_first_not_of(" \t\r\n\f") == std::string::npos;
}

// The file's one JSON object. nlohmann keeps the last of two values given for one key without
// a word; a layout refuses the file instead, as the first value may be the one its writer
// checked.
json parseObject(std::string_view bytes)
{
    if (bytes.empty())
        throw LayoutFileError("the file is empty");
    std::vector<std::set<std::string>> openObjects;
    const json::parser_callback_t refuseRepeatedKeys = [&openObjects](int, json::parse_event_t event, json& parsed) {
        if (event == json::parse_event_t::object_start) {
            openObjects.emplace_back();
        } else if (event == json::parse_event_t::object_end) {
            openObjects.pop_back();
        } else if (event == json::parse_event_t::key) {
            std::string key = parsed.get<std::string>();
            if (!openObjects.back().insert(key).second)
                throw LayoutFileError(inQuotes(key) + " is given twice");
        }
        return true;
    };
    json document;
    try {
        document = json::parse(bytes.data(), bytes.data() + bytes.size(), refuseRepeatedKeys);
    } catch (const json::parse_error& error) {
        // Its text begins with the library's own tag in brackets, which says nothing to a user.
        const std::string_view text = error.what();
        const std::size_t tagEnd = text.find("] ");
        throw LayoutFileError("not valid JSON: " +
                              std::string(tagEnd == std::string_view::npos ? text : text.substr(tagEnd + 2)));
    }
    if (!document.is_object())
        throw LayoutFileError("the file must hold one JSON object, in braces");
    return document;
}

// The keys of one object of the file, each taken as the format names it; what is left over at
// the end is a key the format does not know.
class ObjectKeys {
public:
    ObjectKeys(const json& object, std::string where) : object_(object), where_(std::move(where)) {}

    // How an error names `key`: with the object it is in, as "select.target".
    std::string name(std::string_view key) const
    {
        return inQuotes(where_.empty() ? std::string(key) : where_ + "." + std::string(key));
    }

    // The value of `key`, or nullptr when the object has none.
    const json* find(std::string_view key)
    {
        known_.emplace(key);
        const auto found = object_.find(std::string(key));
        return found == object_.end() ? nullptr : &*found;
    }

    const json& required(std::string_view key)
    {
        if (const json* value = find(key))
            return *value;
        throw LayoutFileError(name(key) + " is missing");
    }

    std::string text(std::string_view key) { return textValue(key, required(key)); }

    // Empty when the key is absent; given, it must not be empty, so that a value left blank
    // by mistake is not taken for "the site shows none".
    std::string optionalText(std::string_view key)
    {
        const json* value = find(key);
        return value == nullptr ? std::string() : textValue(key, *value);
    }

    std::vector<std::string> texts(std::string_view key, const json& value) const
    {
        if (!value.is_array())
            throw LayoutFileError(name(key) + " must be a list of strings, in brackets");
        std::vector<std::string> items;
        for (const json& item : value) {
            if (!item.is_string())
                throw LayoutFileError(name(key) + " must list strings, in quotes");
            if (blank(items.emplace_back(item.get<std::string>())))
                throw LayoutFileError(name(key) + " must not list an empty string");
        }
        return items;
    }

    bool flag(std::string_view key)
    {
        const json& value = required(key);
        if (!value.is_boolean())
            throw LayoutFileError(name(key) + " must be true or false");
        return value.get<bool>();
    }

    ObjectKeys object(std::string_view key, const json& value) const
    {
        if (!value.is_object())
            throw LayoutFileError(name(key) + " must be an object, in braces");
        return ObjectKeys(value, where_.empty() ? std::string(key) : where_ + "." + std::string(key));
    }

    void refuseUnknownKeys() const
    {
        for (const auto& [key, value] : object_.items()) {
            if (!known_.contains(key))
                throw LayoutFileError("unknown key " + name(key));
        }
    }

private:
    std::string textValue(std::string_view key, const json& value) const
    {
        if (!value.is_string())
            throw LayoutFileError(name(key) + " must be a string, in quotes");
        std::string text = value.get<std::string>();
        if (blank(text))
            throw LayoutFileError(name(key) + " must not be empty");
        return text;
    }

    const json& object_;
    std::string where_;
    std::set<std::string, std::less<>> known_;
};

// The format is looked at before any other key, so that a newer program's file is refused
// as that rather than for a key this program does not know yet.
void checkFormat(ObjectKeys& keys)
{
    constexpr std::string_view kFormatKey = "quellix-layout";
    const json& format = keys.required(kFormatKey);
    if (format.is_number_integer() && format.get<long long>() > kLayoutFormat)
        throw LayoutFileError("made for a newer Quellix: layout format " + std::to_string(format.get<long long>()) +
                              ", this one reads format " + std::to_string(kLayoutFormat));
    if (!format.is_number_integer() || format.get<long long>() != kLayoutFormat)
        throw LayoutFileError(keys.name(kFormatKey) + " must be " + std::to_string(kLayoutFormat));
}

SelectGesture gestureNamed(ObjectKeys& keys, std::string_view key)
{
    const std::string gesture = keys.text(key);
    if (gesture == "click")
        return SelectGesture::Click;
    if (gesture == "control-click")
        return SelectGesture::ControlClick;
    throw LayoutFileError(keys.name(key) + " must be \"click\" or \"control-click\"");
}

// The layout of the file at `path`, called `name`. Everything a file must pass to join the
// catalog is asked here; IoError and LayoutFileError say why it did not.
SiteLayout layoutFromFile(const std::string& path, std::string name)
{
    // The size is looked at before reading, so that a huge file dropped into the folder by
    // mistake is not read whole.
    if (struct stat info {}; ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)
                             && static_cast<std::size_t>(info.st_size) > kLayoutFileMaxBytes)
        throw LayoutFileError("larger than 64 KiB");
    const std::optional<ReadResult> file = readWholeFile(path, ReadAccess::ReadOnly);
    if (!file)
        throwFileError(ENOENT);
    if (file->errnoValue)
        throwFileError(*file->errnoValue);
    if (file->bytes.size() > kLayoutFileMaxBytes)
        throw LayoutFileError("larger than 64 KiB");
    return parseLayoutFile(file->bytes, std::move(name));
}

// The "*.json" files of `folder` by name, sorted; the problem when it cannot be listed.
std::vector<std::filesystem::path> layoutFilesIn(const std::string& folder, std::vector<LayoutProblem>& problems)
{
    std::vector<std::filesystem::path> files;
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(folder, error);
    if (status.type() == std::filesystem::file_type::not_found)
        return files;
    if (!error && !std::filesystem::is_directory(status)) {
        problems.push_back({folder, "not a folder"});
        return files;
    }
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        if (entry->path().extension() == ".json")
            files.push_back(entry->path());
    }
    if (error) {
        problems.push_back({folder, fileErrorText(error.value())});
        return {};
    }
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

SiteLayout parseLayoutFile(std::string_view bytes, std::string name)
{
    const json document = parseObject(bytes);
    ObjectKeys keys(document, "");
    checkFormat(keys);

    SiteLayout layout;
    layout.name = std::move(name);
    layout.caption = keys.text("caption");
    layout.inboxPage = keys.texts("inbox", keys.required("inbox"));
    if (layout.inboxPage.empty())
        throw LayoutFileError(keys.name("inbox") + " must name at least one selector");
    if (const json* signedOut = keys.find("signedOut"))
        layout.signedOutPage = keys.texts("signedOut", *signedOut);
    layout.list = keys.text("list");
    layout.rows = keys.text("rows");
    layout.identityAttribute = keys.text("identity");
    layout.titleText = keys.text("title");
    layout.senderText = keys.text("sender");
    if (const json* senderAddress = keys.find("senderAddress")) {
        ObjectKeys address = keys.object("senderAddress", *senderAddress);
        layout.senderAddress = address.text("element");
        layout.senderAddressAttribute = address.text("attribute");
        address.refuseUnknownKeys();
    }
    ObjectKeys select = keys.object("select", keys.required("select"));
    layout.selectGesture = gestureNamed(select, "gesture");
    layout.selectTarget = select.text("target");
    select.refuseUnknownKeys();
    layout.selectedRow = keys.text("selected");
    layout.deleteControl = keys.text("delete");
    layout.checkMailControl = keys.text("checkMail");
    layout.listBusy = keys.optionalText("busy");
    if (const json* outcome = keys.find("deleteOutcome")) {
        ObjectKeys notices = keys.object("deleteOutcome", *outcome);
        layout.deleteConfirmed = notices.text("confirmed");
        layout.deleteRefused = notices.text("refused");
        notices.refuseUnknownKeys();
    }
    layout.changesInPlace = keys.flag("changesInPlace");
    keys.refuseUnknownKeys();
    // A selector outside what the readers of pages understand would match nothing, or
    // something else, without a word.
    if (const auto problem = selectorProblem(layout))
        throw LayoutFileError(*problem);
    return layout;
}

LayoutCatalog loadLayoutFolders(std::span<const std::string> folders)
{
    LayoutCatalog catalog;
    std::set<std::string, std::less<>> names;
    // From the last folder to the first: a name taken there is taken for good, and the file of
    // that name in an earlier folder is not even read.
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
        for (const std::filesystem::path& file : layoutFilesIn(*folder, catalog.problems)) {
            std::string name = file.stem().string();
            if (names.contains(name))
                continue;
            try {
                catalog.layouts.push_back(layoutFromFile(file.string(), name));
                names.insert(std::move(name));
            } catch (const LayoutFileError& error) {
                catalog.problems.push_back({file.string(), error.what()});
            } catch (const IoError& error) {
                catalog.problems.push_back({file.string(), error.what()});
            }
        }
    }
    return catalog;
}

} // namespace quellix::mailpage
