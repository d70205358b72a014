// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

// The tree that `cmake --install` lays out below its prefix and the package below /usr.
namespace quellix::test {

// Builds two sorted lists of paths relative to an install prefix: the files an install should
// leave there, and the files found below a given folder. Both have the same form, so a test can
// compare them as whole vectors and catch a missing file as well as an extra one. The application
// id names the desktop entry, the metainfo and the icons.
inline const std::string kAppId = "io.github.quellix.Quellix";
inline const std::vector<std::string> kManualPages = {"demo-mailbox.1", "quellix-rules.1", "quellix.1"};
inline constexpr int kIconSizes[] = {16, 32, 48, 64, 128, 256};

// The file name is the same at every size and only the folder differs: 16 gives
// share/icons/hicolor/16x16/apps/io.github.quellix.Quellix.png.
inline std::string iconPath(int pixels)
{
    const std::string size = std::to_string(pixels);
    return "share/icons/hicolor/" + size + "x" + size + "/apps/" + kAppId + ".png";
}

// Every file of the tree, relative to its prefix, sorted.
inline std::vector<std::string> expectedInstalledTree()
{
    std::vector<std::string> files = {
        "bin/demo-mailbox",
        "bin/quellix",
        "bin/quellix-rules",
        "share/applications/" + kAppId + ".desktop",
        "share/icons/hicolor/scalable/apps/" + kAppId + ".svg",
        "share/metainfo/" + kAppId + ".metainfo.xml",
        "share/quellix/index.html",
        "share/quellix/layouts/roundcube-elastic.json",
        "share/quellix/layouts/roundcube-larry.json",
        "share/quellix/providers/fastmail.json",
        "share/quellix/providers/gmail.json",
        "share/quellix/providers/gmx.json",
        "share/quellix/providers/icloud.json",
        "share/quellix/providers/mailbox.org.json",
        "share/quellix/providers/microsoft.json",
        "share/quellix/providers/posteo.json",
        "share/quellix/providers/web.de.json",
        "share/quellix/providers/yahoo.json",
        "share/quellix/quellix-help.html",
        "share/quellix/translations/quellix_en.qm",
    };
    for (const int pixels : kIconSizes)
        files.push_back(iconPath(pixels));
    for (const std::string& page : kManualPages)
        files.push_back("share/man/man1/" + page);
    // The icons and manual pages were appended after share/quellix, so without this the order
    // would differ from that of filesBelow.
    std::sort(files.begin(), files.end());
    return files;
}

// Every file below `root`, relative to it, sorted.
inline std::vector<std::string> filesBelow(const std::string& root)
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        // Folders are skipped but still descended into, so an empty one does not show in the
        // result.
        if (!entry.is_directory())
            files.push_back(std::filesystem::relative(entry.path(), root).string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace quellix::test
