// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/json_data_file.h"

#include "platform/file_io.h"
#include "platform/io_error.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <sys/stat.h>
#include <utility>

namespace quellix {
namespace {

using nlohmann::json;

// Lists a folder's JSON files, reads them within a size limit, parses them strictly and hands out
// their values checked by type. Paths from jsonFilesIn go to readDataFile, its bytes to
// parseJsonObject, and the resulting object to JsonKeys, which refers to that object without
// copying it, so the document must outlive it. Lookups note the keys asked for, so
// refuseUnknownKeys has to come after them. Faults in the content throw DataFileError, while the
// listing adds its own to a list of problems.
std::string inQuotes(std::string_view key)
{
    return "\"" + std::string(key) + "\"";
}

bool blank(const std::string& text)
{
    return text.find_first_not_of(" \t\r\n\f") == std::string::npos;
}

// 65536 reads as "64 KiB", while 1000, no multiple of 1024, reads as "1000 bytes".
std::string largerThan(std::size_t maxBytes)
{
    return maxBytes % 1024 == 0 ? "larger than " + std::to_string(maxBytes / 1024) + " KiB"
                                : "larger than " + std::to_string(maxBytes) + " bytes";
}

} // namespace

json parseJsonObject(std::string_view bytes)
{
    if (bytes.empty())
        throw DataFileError("the file is empty");
    // One set of keys for each object still open, the innermost last, so a key may recur in a
    // nested or neighbouring object: {"a":{"a":1}} passes, {"a":1,"a":2} is refused.
    std::vector<std::set<std::string>> openObjects;
    const json::parser_callback_t refuseRepeatedKeys = [&openObjects](int, json::parse_event_t event, json& parsed) {
        if (event == json::parse_event_t::object_start) {
            openObjects.emplace_back();
        } else if (event == json::parse_event_t::object_end) {
            openObjects.pop_back();
        } else if (event == json::parse_event_t::key) {
            std::string key = parsed.get<std::string>();
            // DataFileError is no json::exception, so it passes the catch below and keeps its own
            // text.
            if (!openObjects.back().insert(key).second)
                throw DataFileError(inQuotes(key) + " is given twice");
        }
        // False would make the parser drop the value from the document.
        return true;
    };
    json document;
    try {
        document = json::parse(bytes.data(), bytes.data() + bytes.size(), refuseRepeatedKeys);
    } catch (const json::exception& error) {
        // Bytes that are no JSON, or a number no double holds (1e400). Its text begins with the
        // library's own tag in brackets, which says nothing to a user.
        const std::string_view text = error.what();
        const std::size_t tagEnd = text.find("] ");
        throw DataFileError("not valid JSON: " +
                            std::string(tagEnd == std::string_view::npos ? text : text.substr(tagEnd + 2)));
    }
    if (!document.is_object())
        throw DataFileError("the file must hold one JSON object, in braces");
    return document;
}

JsonKeys::JsonKeys(const json& object, std::string where) : object_(object), where_(std::move(where)) {}

std::string JsonKeys::name(std::string_view key) const
{
    return inQuotes(where_.empty() ? std::string(key) : where_ + "." + std::string(key));
}

// The key is noted even when the object lacks it. A key given as null yields a pointer to a null
// value, not nullptr, so optionalText refuses it rather than taking it as absent.
const json* JsonKeys::find(std::string_view key)
{
    known_.emplace(key);
    const auto found = object_.find(std::string(key));
    return found == object_.end() ? nullptr : &*found;
}

const json& JsonKeys::required(std::string_view key)
{
    if (const json* value = find(key))
        return *value;
    throw DataFileError(name(key) + " is missing");
}

std::string JsonKeys::text(std::string_view key)
{
    return textValue(key, required(key));
}

std::string JsonKeys::optionalText(std::string_view key)
{
    const json* value = find(key);
    return value == nullptr ? std::string() : textValue(key, *value);
}

std::string JsonKeys::textOrEmpty(std::string_view key)
{
    const json& value = required(key);
    if (!value.is_string())
        throw DataFileError(name(key) + " must be a string, in quotes");
    return value.get<std::string>();
}

// The key serves only the error texts here and is not noted as known; the caller does that by
// getting the value through find or required. An empty list passes.
std::vector<std::string> JsonKeys::texts(std::string_view key, const json& value) const
{
    if (!value.is_array())
        throw DataFileError(name(key) + " must be a list of strings, in brackets");
    std::vector<std::string> items;
    for (const json& item : value) {
        if (!item.is_string())
            throw DataFileError(name(key) + " must list strings, in quotes");
        if (blank(items.emplace_back(item.get<std::string>())))
            throw DataFileError(name(key) + " must not list an empty string");
    }
    return items;
}

bool JsonKeys::flag(std::string_view key)
{
    const json& value = required(key);
    if (!value.is_boolean())
        throw DataFileError(name(key) + " must be true or false");
    return value.get<bool>();
}

std::int64_t JsonKeys::number(std::string_view key, std::int64_t least, std::int64_t most)
{
    // The parser holds 5 as unsigned and -5 as signed, hence the two branches. With a range of -10
    // to 10, 5 passes the first and -5 the second; 18446744073709551615 fails against 10 before it
    // is cast. 5.0 is held as a floating-point number and refused.
    const json& value = required(key);
    // A number above the signed range is held unsigned, and would wrap if read signed.
    const bool inRange = value.is_number_unsigned()
                             ? value.get<std::uint64_t>() <=
                                       static_cast<std::uint64_t>(std::max<std::int64_t>(most, 0)) &&
                                   static_cast<std::int64_t>(value.get<std::uint64_t>()) >= least
                             : value.is_number_integer() && value.get<std::int64_t>() >= least &&
                                   value.get<std::int64_t>() <= most;
    if (!inRange)
        throw DataFileError(name(key) + " must be a whole number from " + std::to_string(least) + " to " +
                            std::to_string(most));
    return value.get<std::int64_t>();
}

// The result notes its keys in a set of its own, so refuseUnknownKeys must be called on it too;
// the outer call checks only the outer object's keys.
JsonKeys JsonKeys::object(std::string_view key, const json& value) const
{
    if (!value.is_object())
        throw DataFileError(name(key) + " must be an object, in braces");
    return JsonKeys(value, where_.empty() ? std::string(key) : where_ + "." + std::string(key));
}

void JsonKeys::refuseUnknownKeys() const
{
    for (const auto& [key, value] : object_.items()) {
        if (!known_.contains(key))
            throw DataFileError("unknown key " + name(key));
    }
}

std::string JsonKeys::textValue(std::string_view key, const json& value) const
{
    if (!value.is_string())
        throw DataFileError(name(key) + " must be a string, in quotes");
    std::string text = value.get<std::string>();
    if (blank(text))
        throw DataFileError(name(key) + " must not be empty");
    return text;
}

std::string readDataFile(const std::string& path, std::size_t maxBytes)
{
    // When stat fails or finds no regular file, nothing is decided here: readWholeFile meets the
    // same path and reports the fault.
    if (struct stat info{};
        ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && static_cast<std::size_t>(info.st_size) > maxBytes)
        throw DataFileError(largerThan(maxBytes));
    std::optional<ReadResult> file = readWholeFile(path, ReadAccess::ReadOnly);
    if (!file)
        throwFileError(ENOENT);
    // The bytes read before the fault are given up, so a file cut short is never parsed.
    if (file->errnoValue)
        throwFileError(*file->errnoValue);
    // It may have grown since it was looked at.
    if (file->bytes.size() > maxBytes)
        throw DataFileError(largerThan(maxBytes));
    // A member of a local is not moved on return by itself; without the move the whole content
    // would be copied.
    return std::move(file->bytes);
}

std::vector<std::filesystem::path> jsonFilesIn(const std::string& folder, std::vector<DataFileProblem>& problems)
{
    std::vector<std::filesystem::path> files;
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(folder, error);
    // Tested before the error code, so a missing folder gives an empty list and no problem. Any
    // other failure of status is left to the iterator below, which tries the folder again and sets
    // the error anew.
    if (status.type() == std::filesystem::file_type::not_found)
        return files;
    if (!error && !std::filesystem::is_directory(status)) {
        problems.push_back({folder, "not a folder"});
        return files;
    }
    // The increment that takes an error code does not throw; a failure ends the loop and is
    // reported after it.
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        // The match is exact: "a.JSON" is passed over, and so is a file named just ".json", which
        // counts as having no extension.
        if (entry->path().extension() == ".json")
            files.push_back(entry->path());
    }
    if (error) {
        problems.push_back({folder, fileErrorText(error.value())});
        // Files found before the failure are dropped, so a folder is never taken in part.
        return {};
    }
    // The system lists a folder in no set order; sorting gives the same order on each run.
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace quellix
