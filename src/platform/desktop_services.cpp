// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop_services.h"

#include <QDesktopServices>
#include <QFile>

namespace quellix {

void SystemDesktopServices::openUrl(const QUrl& url)
{
    QDesktopServices::openUrl(url);
}

void SystemDesktopServices::openLocalFile(const std::string& path)
{
    // A file URL made from the path itself: "#", "?" or "%" in a folder's name stay part of
    // the path instead of being read as the parts of an address.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFile::decodeName(path.c_str())));
}

} // namespace quellix
