// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/io_error.h"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// The program's data files in JSON (site layouts, mail providers): one object per file, read
// strictly, since a key dropped or misread without a word would leave the program doing
// something else than its file says. Each kind of file names its keys through JsonKeys; the
// folders they are read from are listed and read here alike.
namespace quellix {

// Why a data file was refused, naming the key at fault in quotes where there is one.
class DataFileError : public std::runtime_error {
public:
    explicit DataFileError(const std::string& message) : std::runtime_error(message) {}
};

// A file or folder that was passed over, and why.
struct DataFileProblem {
    std::string path;
    std::string reason;

    friend bool operator==(const DataFileProblem&, const DataFileProblem&) = default;
};

// The one JSON object `bytes` hold, in UTF-8. Throws DataFileError for empty bytes, bytes
// that are not JSON, a value other than an object, and a key given twice in one object
// (which the JSON library would otherwise take the last of, though the first may be the one
// the file's writer checked).
nlohmann::json parseJsonObject(std::string_view bytes);

// The keys of one object of a file, each taken as its format names it; what is left over at
// the end is a key the format does not know. Errors name a key with the objects it is in, as
// "select.target".
class JsonKeys {
public:
    JsonKeys(const nlohmann::json& object, std::string where);

    // How an error names `key`, in quotes.
    std::string name(std::string_view key) const;

    // The value of `key`, or nullptr when the object has none.
    const nlohmann::json* find(std::string_view key);
    const nlohmann::json& required(std::string_view key);

    // A string that is not blank.
    std::string text(std::string_view key);
    // Empty when the key is absent; given, it must not be blank, so that a value left blank
    // by mistake is not taken for "none".
    std::string optionalText(std::string_view key);
    // A string, which may be empty.
    std::string textOrEmpty(std::string_view key);
    // A list of strings, none of them blank.
    std::vector<std::string> texts(std::string_view key, const nlohmann::json& value) const;
    bool flag(std::string_view key);
    // A whole number from `least` to `most`.
    std::int64_t number(std::string_view key, std::int64_t least, std::int64_t most);
    JsonKeys object(std::string_view key, const nlohmann::json& value) const;

    void refuseUnknownKeys() const;

private:
    std::string textValue(std::string_view key, const nlohmann::json& value) const;

    const nlohmann::json& object_;
    std::string where_;
    std::set<std::string, std::less<>> known_;
};

// The whole file at `path`, read only when it holds at most `maxBytes` (the size is looked
// at first, so that a huge file dropped into a folder by mistake is not read whole). Throws
// IoError when it cannot be read and DataFileError when it is larger.
std::string readDataFile(const std::string& path, std::size_t maxBytes);

// What `parse` makes of the bytes of the data file at `path`: none when the file cannot be
// read, is larger than `maxBytes` or `parse` throws DataFileError, and the reason is then
// added to `problems` with the path, so that a damaged file is named once and the others read.
template <typename Parse>
auto parsedDataFile(const std::filesystem::path& path, std::size_t maxBytes, std::vector<DataFileProblem>& problems,
                    Parse parse) -> std::optional<std::invoke_result_t<Parse, std::string_view>>
{
    try {
        return parse(readDataFile(path.string(), maxBytes));
    } catch (const DataFileError& error) {
        problems.push_back({path.string(), error.what()});
    } catch (const IoError& error) {
        problems.push_back({path.string(), error.what()});
    }
    return std::nullopt;
}

// The "*.json" files of `folder`, sorted by name. A folder that does not exist holds none; a
// name that is no folder, or a folder that cannot be listed, is added to `problems`.
std::vector<std::filesystem::path> jsonFilesIn(const std::string& folder, std::vector<DataFileProblem>& problems);

} // namespace quellix
