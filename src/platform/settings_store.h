// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/reg_file_format.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

// The per-user settings: typed values under backslash key paths ("Software\Quellix",
// "Form3"), kept in one human-readable file in the registry-export text form. Every change
// rewrites the file atomically. Key paths and value names are matched without regard to
// ASCII case, as the registry does, and keep the spelling they were first written with.
namespace quellix {

using SettingsBytes = std::vector<std::uint8_t>;
// Text (bytes as given), a 32-bit number, or raw bytes.
using SettingsValue = std::variant<std::string, std::uint32_t, SettingsBytes>;

// The values to set and the value names to remove under one key.
struct SettingsKeyChange {
    std::string key;
    std::vector<std::pair<std::string, SettingsValue>> values;
    std::vector<std::string> removed;
};

class SettingsStore {
public:
    // Opens the store kept in `filePath`. A missing file is an empty store. A file that
    // cannot be understood is renamed aside (never overwritten) and the store starts empty;
    // loadProblem() then says what happened, for the program to tell the user.
    explicit SettingsStore(std::string filePath);

    const std::string& filePath() const { return filePath_; }
    const std::optional<std::string>& loadProblem() const { return loadProblem_; }

    std::optional<SettingsValue> read(std::string_view key, std::string_view name) const;
    std::optional<std::string> readText(std::string_view key, std::string_view name) const;
    std::optional<std::uint32_t> readNumber(std::string_view key, std::string_view name) const;
    std::optional<SettingsBytes> readBytes(std::string_view key, std::string_view name) const;
    // The names of the key's values, in no promised order; none for a missing key.
    std::vector<std::string> valueNames(std::string_view key) const;

    // Each write and removal that changes the store rewrites the file, and one that leaves
    // every value as it was writes nothing; on IoError the store keeps its old content.
    // A key path holding a byte below 0x20 or 0x7F cannot be kept and throws
    // std::invalid_argument.
    void write(std::string_view key, std::string_view name, SettingsValue value);
    // Several values of one key in one rewrite of the file, all or none.
    void write(std::string_view key, std::vector<std::pair<std::string, SettingsValue>> values);
    // Changes under several keys in one rewrite of the file, all or none.
    void write(std::vector<SettingsKeyChange> changes);
    // True when a value was there to remove. Removing a missing value writes nothing.
    bool remove(std::string_view key, std::string_view name);

    // The file's folder is created (for this user only) at the first write.
    static std::string defaultFilePath();

private:
    std::string filePath_;
    std::optional<std::string> loadProblem_;
    // Set when the file found at start was not read and is still under its name: every
    // write then throws IoError with this text rather than replace that file.
    std::optional<std::string> writeRefusal_;
    // The keys in the order first written, each with its values; names compared ignoring
    // ASCII case. The settings are few, so a plain search is enough.
    std::vector<RegKey> keys_;

    const RegData* find(std::string_view key, std::string_view name) const;
    void loadFile();
    // Writes `keys` to the file, unless they are the store's keys already, and only when that
    // succeeded makes them the store's keys.
    void save(std::vector<RegKey> keys);
};

} // namespace quellix
