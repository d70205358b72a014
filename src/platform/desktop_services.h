// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QUrl>

#include <string>

namespace quellix {

// Hands an address or a file to the desktop's own programs: a web address to the default
// browser, a local file to the program the desktop opens its kind with (the text editor for
// the log, the HTML viewer for the help). Whether the desktop managed is not reported.
class DesktopServices {
public:
    virtual ~DesktopServices() = default;

    virtual void openUrl(const QUrl& url) = 0;

    // `path` is the file's full path, as bytes of the file system.
    virtual void openLocalFile(const std::string& path) = 0;
};

// The desktop's services through Qt: the address goes to the desktop as one URL argument,
// never through a shell, so nothing in it is run or split. Needs a running QGuiApplication.
class SystemDesktopServices final : public DesktopServices {
public:
    void openUrl(const QUrl& url) override;
    void openLocalFile(const std::string& path) override;
};

} // namespace quellix
