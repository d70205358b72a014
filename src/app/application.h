// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace quellix::app {

// The program: one running copy per user, the main window and its dialogs, the event loop.
// Returns the process's exit status.
int runQuellix(int argc, char** argv);

} // namespace quellix::app
