// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/desktop_services.h"

#include <QUrl>

#include <string>
#include <vector>

namespace quellix::test {

// Records what the program hands to the desktop instead of starting its programs: the
// addresses a browser would open, the files an editor or viewer would.
class RecordingDesktop : public DesktopServices {
public:
    void openUrl(const QUrl& url) override { urls.push_back(url); }
    void openLocalFile(const std::string& path) override { files.push_back(path); }

    std::vector<QUrl> urls;
    std::vector<std::string> files;
};

} // namespace quellix::test
