// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mailpage/site_layout.h"
#include "platform/json_data_file.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Layout files: a site's inbox described in JSON, one file per layout, read from the shipped
// folder and the user's own. The reading is strict: a key spelled wrong, missing or of the
// wrong kind refuses the whole file, since a selector dropped without a word could leave a
// check unable to tell a ticked row or the delete button.
namespace quellix::mailpage {

// The format this program reads, as the file's "quellix-layout" key names it.
inline constexpr int kLayoutFormat = 1;
// A file larger than this is refused unread: a layout is a few hundred bytes.
inline constexpr std::size_t kLayoutFileMaxBytes = 64 * 1024;

// Why a layout file was refused, naming the key at fault in quotes where there is one.
using LayoutFileError = DataFileError;

// The layout the file's bytes describe, called `name` (the file's name without ".json").
// Throws LayoutFileError for bytes that are not one JSON object in UTF-8, a format other than
// kLayoutFormat, a key given twice, an unknown key, a required key missing, or a value of the
// wrong kind or empty where the check needs a selector.
SiteLayout parseLayoutFile(std::string_view json, std::string name);

// A file or folder that was passed over, and why.
using LayoutProblem = DataFileProblem;

struct LayoutCatalog {
    // In the order they are tried on a page, the first recognising it winning: the last
    // folder's layouts first, each folder's in the order of their file names.
    std::vector<SiteLayout> layouts;
    std::vector<LayoutProblem> problems;
};

// The layouts of every "*.json" file in `folders`, in order from the shipped folder to the
// user's. A file in a later folder replaces the one of the same name in an earlier folder,
// so that the user's own copy of a shipped layout is the one used; a damaged file (one that
// cannot be read, is larger than kLayoutFileMaxBytes or is refused by parseLayoutFile) is
// left out and named once in `problems`, and a layout of its name from an earlier folder is
// used instead. A folder that does not exist holds no layouts; a name that is no folder, or a
// folder that cannot be listed, is a problem of its own.
LayoutCatalog loadLayoutFolders(std::span<const std::string> folders);

} // namespace quellix::mailpage
