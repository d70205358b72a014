// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/desktop_services.h"

#include <QUrl>

#include <functional>
#include <string>
#include <vector>

namespace quellix::test {

// Records what the program hands to the desktop instead of starting its programs; a test
// that plays the browser does so in `onOpenUrl`.
class RecordingDesktop : public DesktopServices {
public:
    void openUrl(const QUrl& url) override
    {
        urls.push_back(url);
        if (onOpenUrl)
            onOpenUrl(url);
    }
    void openLocalFile(const std::string& path) override { files.push_back(path); }

    std::vector<QUrl> urls;
    std::vector<std::string> files;
    std::function<void(const QUrl&)> onOpenUrl;
};

} // namespace quellix::test
