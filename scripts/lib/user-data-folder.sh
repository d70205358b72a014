# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the scripts that put files in the user's data folder.

# Prints the user's data folder, $XDG_DATA_HOME or else ~/.local/share, without a trailing
# slash. A data folder that is not a full path is ignored, as the desktop ignores it.
user_data_folder() {
  local data=${XDG_DATA_HOME:-}
  if [ "${data:0:1}" != / ]; then
    data=${HOME%/}/.local/share
  fi
  echo "${data%/}"
}
