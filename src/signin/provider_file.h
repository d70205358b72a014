// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/json_data_file.h"
#include "signin/provider.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Provider files: what the program knows of a mail provider, in JSON, one provider per file,
// read from the shipped folder and the user's own. The reading is strict, as for layouts: a
// key spelled wrong, missing or of the wrong kind refuses the whole file, since a dropped key
// could send the user's password or sign-in somewhere else than the file meant.
namespace quellix::signin {

// A file larger than this is refused unread: a provider is a few hundred bytes.
inline constexpr std::size_t kProviderFileMaxBytes = 16 * 1024;

// Why a provider file was refused, naming the key at fault in quotes where there is one.
using ProviderFileError = DataFileError;

// The provider the file's bytes describe:
//   {"id": "example", "name": "Example Mail", "domains": ["example.com"],
//    "imap": {"host": "imap.example.com", "port": 993, "security": "tls"},
//    "oauth2": {"authorization_url": "https://…", "token_url": "https://…",
//               "scopes": ["mail"], "client_id": "", "sasl": "xoauth2",
//               "redirect_uri": "http://127.0.0.1:8400/"}}
// "oauth2" may be left out (the provider takes a password), and so may its "redirect_uri";
// "client_id" may be empty until one is given. Throws ProviderFileError for bytes that are
// not one JSON object in UTF-8, a key given twice, an unknown key, a required key missing, a
// value of the wrong kind or empty, an id other than letters, digits, '-', '_' and '.', a
// domain or host that is no host name, a port outside 1 to 65535, "plain" security to a host
// that is not this computer, a sign-in address other than https:// (http:// to this
// computer only), and a redirect other than http:// to this computer.
Provider parseProviderFile(std::string_view json);

struct ProviderCatalog {
    // The last folder's providers first, each folder's in the order of their file names, so
    // that a user's provider claiming a domain wins over a shipped one.
    std::vector<Provider> providers;
    std::vector<DataFileProblem> problems;

    // The provider of this id, or nullptr.
    const Provider* withId(std::string_view id) const;
    // The first provider that lists the domain of `emailAddress` (what follows its last '@'),
    // compared without regard to ASCII case; nullptr for none or an address without '@'.
    const Provider* forAddress(std::string_view emailAddress) const;
    // The first provider whose IMAP server is `host`, compared without regard to ASCII case.
    const Provider* forImapHost(std::string_view host) const;
};

// The providers of every "*.json" file in `folders`, in order from the shipped folder to the
// user's. A provider in a later folder replaces the one of the same id in an earlier folder,
// so that the user's own copy of a shipped provider is the one used; within one folder, a
// second file of an id already given is a problem. A damaged file (one that cannot be read,
// is larger than kProviderFileMaxBytes or is refused by parseProviderFile) is left out and
// named once in `problems`, and a provider of its id from an earlier folder is used instead.
// A folder that does not exist holds no providers; a name that is no folder, or a folder that
// cannot be listed, is a problem of its own.
ProviderCatalog loadProviderFolders(std::span<const std::string> folders);

} // namespace quellix::signin
