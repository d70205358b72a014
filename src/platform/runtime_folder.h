// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace quellix {

// The folder for what lives only while the program runs (the lock and the socket of the one
// running copy), reachable by this user alone:
// - $XDG_RUNTIME_DIR, when it is an absolute path to a folder of this user's with mode 0700;
//   it is used as it is, never changed;
// - otherwise "Quellix/runtime" in the user's cache folder ($XDG_CACHE_HOME, or ~/.cache when
//   that is not set), or failing that in ~/.cache: made with mode 0700 when missing, shut to
//   others again when it is this user's but open to them, passed over when it is not this
//   user's or not a folder.
// Empty when no such folder can be had.
std::string userRuntimeFolder();

// The same folder for a look that makes nothing: only one that is there already, as it
// should be; empty otherwise.
std::string existingUserRuntimeFolder();

} // namespace quellix
