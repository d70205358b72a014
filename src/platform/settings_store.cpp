// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/settings_store.h"

#include "platform/file_io.h"
#include "platform/io_error.h"
#include "platform/user_folders.h"
#include "text/ascii_case.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <stdexcept>
#include <type_traits>
#include <unistd.h>
#include <utility>

namespace quellix {

// Keeps settings in memory as a list of keys, each with its values, and mirrors them to one file.
// The constructor loads the file once; after that, reads are answered from keys_ without touching
// the disk. Writes and removals edit a copy of keys_ and hand it to save(), which replaces the
// file first and keys_ last. How the load ended decides what may follow: once writeRefusal_ is
// set, save() throws instead of replacing a file that is still there under its name.
static_assert(std::is_same_v<SettingsValue, RegData>, "the store keeps the file's own values");

namespace {

// Numbered copies ".damaged", ".damaged-2" ... ".damaged-100"; past that the file is left
// where it is rather than taking ever more room.
constexpr int kMaxDamagedCopies = 100;

std::string quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

std::string damagedCopyName(const std::string& path, int number)
{
    return number == 1 ? path + ".damaged" : path + ".damaged-" + std::to_string(number);
}

// Gives `from` the name `to` unless something already has that name. Returns 0 or errno.
int renameWithoutReplacing(const std::string& from, const std::string& to)
{
    // With RENAME_NOREPLACE the check for a taken name and the rename are one step, so an existing
    // file at `to` is not lost.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    // Only these two errors mean that the flag is not supported here. Any other, EEXIST for a
    // taken name included, is the real answer and goes to the caller.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // The file system cannot refuse to replace on a rename; a second link to the file fails
    // on a taken name just as well. Once linked, the bytes are safe under the new name even
    // if the old name cannot be removed.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return 0;
    }
    if (errno == EEXIST)
        return EEXIST;
    // No hard links either: look before renaming.
    if (fileExists(to))
        return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Holds either the new name in keptAs or, when that is empty, the reason in failure.
struct SetAside {
    std::optional<std::string> keptAs;
    std::string failure;
};

SetAside setDamagedFileAside(const std::string& path)
{
    for (int number = 1; number <= kMaxDamagedCopies; ++number) {
        const std::string copy = damagedCopyName(path, number);
        const int error = renameWithoutReplacing(path, copy);
        if (error == 0)
            return {copy, {}};
        if (error != EEXIST)
            return {std::nullopt, fileErrorText(error)};
    }
    return {std::nullopt, "there are " + std::to_string(kMaxDamagedCopies) + " damaged copies already"};
}

// Expects a path already normalized, since only ASCII case is ignored here. An index is returned
// rather than a pointer, so a position found in keys_ also fits a copy of it.
std::optional<std::size_t> keyIndex(const std::vector<RegKey>& keys, std::string_view path)
{
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (text::equalsIgnoringAsciiCase(keys[i].path, path))
            return i;
    }
    return std::nullopt;
}

std::optional<std::size_t> valueIndex(const RegKey& key, std::string_view name)
{
    for (std::size_t i = 0; i < key.values.size(); ++i) {
        if (text::equalsIgnoringAsciiCase(key.values[i].name, name))
            return i;
    }
    return std::nullopt;
}

} // namespace

SettingsStore::SettingsStore(std::string filePath) : filePath_(std::move(filePath))
{
    loadFile();
}

void SettingsStore::loadFile()
{
    const std::string shownFile = quoted(filePath_);
    const std::string leftAlone = "; Quellix starts with default settings and leaves the file as "
                                  "it is, so settings changed now are not saved.";
    const std::string refusal = "The settings were not saved, because the settings file " + shownFile +
                                " could not be read at start and is left as it is.";
    // A folder in the path that is really a file, like a missing file, is a first start.
    if (!fileExists(filePath_))
        return;

    std::optional<ReadResult> file;
    std::string readError;
    try {
        file = readWholeFile(filePath_, ReadAccess::ReadOnly);
    } catch (const IoError& error) {
        readError = error.what();
    }
    if (file && file->errnoValue)
        readError = fileErrorText(*file->errnoValue);
    if (!readError.empty()) {
        loadProblem_ = "The settings file " + shownFile + " could not be read (" + readError + ")" + leftAlone;
        writeRefusal_ = refusal;
        return;
    }
    if (!file)
        return;

    RegParseResult parsed = parseRegFile(file->bytes);
    if (!parsed.failure) {
        keys_ = std::move(parsed.keys);
        return;
    }
    // A healthy file always has at least its first line, so an empty one was cut short.
    const std::string fault = file->bytes.empty()
                                  ? std::string("the file is empty")
                                  : "line " + std::to_string(parsed.failure->line) + ": " + parsed.failure->reason;
    const SetAside setAside = setDamagedFileAside(filePath_);
    if (setAside.keptAs) {
        loadProblem_ = "The settings file " + shownFile + " could not be read (" + fault + "); it was kept as " +
                       quoted(*setAside.keptAs) + " and Quellix starts with default settings.";
    } else {
        loadProblem_ = "The settings file " + shownFile + " could not be read (" + fault +
                       ") and could not be kept under another name (" + setAside.failure + ")" + leftAlone;
        writeRefusal_ = refusal;
    }
}

// The pointer leads into keys_ and holds only until save() replaces them; the public readers
// therefore return copies.
const RegData* SettingsStore::find(std::string_view key, std::string_view name) const
{
    const auto keyAt = keyIndex(keys_, normalizeRegKeyPath(key));
    if (!keyAt)
        return nullptr;
    const auto valueAt = valueIndex(keys_[*keyAt], name);
    return valueAt ? &keys_[*keyAt].values[*valueAt].data : nullptr;
}

std::optional<SettingsValue> SettingsStore::read(std::string_view key, std::string_view name) const
{
    if (const RegData* data = find(key, name))
        return *data;
    return std::nullopt;
}

std::optional<std::string> SettingsStore::readText(std::string_view key, std::string_view name) const
{
    if (const auto* textValue = std::get_if<std::string>(find(key, name)))
        return *textValue;
    return std::nullopt;
}

std::optional<std::uint32_t> SettingsStore::readNumber(std::string_view key, std::string_view name) const
{
    if (const auto* number = std::get_if<std::uint32_t>(find(key, name)))
        return *number;
    return std::nullopt;
}

std::optional<SettingsBytes> SettingsStore::readBytes(std::string_view key, std::string_view name) const
{
    if (const auto* bytes = std::get_if<SettingsBytes>(find(key, name)))
        return *bytes;
    return std::nullopt;
}

std::vector<std::string> SettingsStore::valueNames(std::string_view key) const
{
    std::vector<std::string> names;
    if (const auto keyAt = keyIndex(keys_, normalizeRegKeyPath(key))) {
        for (const RegValue& value : keys_[*keyAt].values)
            names.push_back(value.name);
    }
    return names;
}

void SettingsStore::write(std::string_view key, std::string_view name, SettingsValue value)
{
    std::vector<std::pair<std::string, SettingsValue>> one;
    one.emplace_back(std::string(name), std::move(value));
    write(key, std::move(one));
}

void SettingsStore::write(std::string_view key, std::vector<std::pair<std::string, SettingsValue>> values)
{
    std::vector<SettingsKeyChange> changes(1);
    changes[0].key = std::string(key);
    changes[0].values = std::move(values);
    write(std::move(changes));
}

// The other overloads end here. All changes go into a copy, so an invalid path in the last one
// leaves the earlier ones unapplied too. Changes are applied in order, and a key named without
// values is still added.
void SettingsStore::write(std::vector<SettingsKeyChange> changes)
{
    std::vector<RegKey> keys = keys_;
    for (SettingsKeyChange& change : changes) {
        std::string path = normalizeRegKeyPath(change.key);
        if (!isWritableRegKeyPath(path))
            throw std::invalid_argument("a settings key path may not hold control characters");
        std::size_t keyAt = 0;
        if (const auto found = keyIndex(keys, path)) {
            keyAt = *found;
        } else {
            // The size before the push is the new key's index: with three keys stored, the new one
            // is at 3.
            keyAt = keys.size();
            keys.push_back(RegKey{std::move(path), {}});
        }
        for (auto& [name, value] : change.values) {
            // The reference stays valid because `keys` itself does not grow in this loop.
            auto& stored = keys[keyAt].values;
            if (const auto valueAt = valueIndex(keys[keyAt], name))
                stored[*valueAt].data = std::move(value);
            else
                stored.push_back(RegValue{std::move(name), std::move(value)});
        }
        // Removal comes after setting, so a name in both lists ends up removed. Each name is
        // searched anew because erasing shifts the values behind it.
        for (const std::string& name : change.removed) {
            if (const auto valueAt = valueIndex(keys[keyAt], name))
                keys[keyAt].values.erase(keys[keyAt].values.begin() + static_cast<std::ptrdiff_t>(*valueAt));
        }
    }
    save(std::move(keys));
}

// A missing value returns before save(), so it gives false even when writes are refused.
bool SettingsStore::remove(std::string_view key, std::string_view name)
{
    const auto keyAt = keyIndex(keys_, normalizeRegKeyPath(key));
    if (!keyAt)
        return false;
    const auto valueAt = valueIndex(keys_[*keyAt], name);
    if (!valueAt)
        return false;
    // The key itself stays, as a registry key outlives its values.
    std::vector<RegKey> keys = keys_;
    auto& values = keys[*keyAt].values;
    values.erase(values.begin() + static_cast<std::ptrdiff_t>(*valueAt));
    save(std::move(keys));
    return true;
}

// The refusal is checked first, so even a write that changes nothing throws then. The comparison
// includes types: the text "3" replacing the number 3 counts as a change.
void SettingsStore::save(std::vector<RegKey> keys)
{
    if (writeRefusal_)
        throw IoError(*writeRefusal_);
    // A change that leaves every key and value as it was (the same progress after a pass that
    // found nothing new, the same window layout) would write the same file again.
    if (keys == keys_)
        return;
    const std::string fileText = formatRegFile(keys);
    // The settings file's folder and those above it, for this user only.
    if (const std::size_t slash = filePath_.rfind('/'); slash != std::string::npos && slash > 0)
        createPrivateFolders(filePath_.substr(0, slash));
    replaceFileAtomically(filePath_, fileText, kUserOnlyFile);
    // Reached only if nothing above threw, so keys_ does not get ahead of the file.
    keys_ = std::move(keys);
}

std::string SettingsStore::defaultFilePath()
{
    return userBaseFolder("XDG_CONFIG_HOME", ".config") + "/Quellix/settings.reg";
}

} // namespace quellix
