# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by scripts/format and scripts/check-format.

# The C++ the code style covers: our own sources, not the data in share/ nor anything the
# build generates (which git does not track).
format_paths=(src tests bench fuzz)
format_extensions=h,cpp

# Sets clang_format and git_clang_format to version 14's tools, the version .clang-format is
# tuned for (another version lays some lines out differently), or fails with a hint.
find_clang_format() {
  local suffix
  for suffix in -14 ""; do
    if command -v "clang-format$suffix" >/dev/null && command -v "git-clang-format$suffix" >/dev/null &&
      "clang-format$suffix" --version | grep -q 'version 14\.'; then
      clang_format="clang-format$suffix"
      git_clang_format="git-clang-format$suffix"
      return 0
    fi
  done
  echo "$0: needs clang-format 14 and git-clang-format (Debian: clang-format-14; scripts/install-deps installs it)" >&2
  return 1
}
