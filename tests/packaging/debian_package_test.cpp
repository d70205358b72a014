// SPDX-License-Identifier: GPL-3.0-or-later
// `cpack -G DEB` on this build: the package holds the installed tree under /usr and tells
// apt who keeps it, where it belongs and what it needs.
#include "packaging/installed_tree.h"
#include "support/temp_folder.h"
#include "support/tool_run.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace quellix {
namespace {

// The files the package lists (`dpkg-deb -c`), below /usr, sorted; folders left out.
std::vector<std::string> filesUnderUsr(const std::string& listing)
{
    std::vector<std::string> files;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        const std::string path = line.substr(line.rfind(' ') + 1);
        if (!path.ends_with('/') && path.starts_with("./usr/"))
            files.push_back(path.substr(6));
        else if (!path.ends_with('/'))
            files.push_back("outside /usr: " + path);
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string field(const std::string& package, const char* name)
{
    const test::ToolRun run = test::runTool({QStringLiteral("dpkg-deb"), QStringLiteral("--field"),
                                             QString::fromStdString(package), QString::fromLatin1(name)});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return run.out.substr(0, run.out.find('\n'));
}

TEST(DebianPackage, HoldsTheInstalledTreeUnderUsrWithItsMaintainerSectionAndDepends)
{
    const test::TempFolder folder;
    const test::ToolRun pack = test::runTool({QStringLiteral("cpack"), QStringLiteral("-G"), QStringLiteral("DEB"),
                                              QStringLiteral("--config"),
                                              QStringLiteral(QUELLIX_BUILD_DIR "/CPackConfig.cmake"),
                                              QStringLiteral("-B"), QString::fromStdString(folder.path())});
    ASSERT_EQ(pack.exitCode, 0) << pack.out << pack.err;
    const std::string architecture =
        test::runTool({QStringLiteral("dpkg"), QStringLiteral("--print-architecture")}).out;
    const std::string package = folder.file("quellix_" QUELLIX_VERSION "_" +
                                            architecture.substr(0, architecture.find('\n')) + ".deb");

    const test::ToolRun listing = test::runTool({QStringLiteral("dpkg-deb"), QStringLiteral("--contents"),
                                                 QString::fromStdString(package)});
    ASSERT_EQ(listing.exitCode, 0) << listing.err;
    EXPECT_EQ(filesUnderUsr(listing.out), test::expectedInstalledTree());

    EXPECT_EQ(field(package, "Package"), "quellix");
    EXPECT_EQ(field(package, "Version"), QUELLIX_VERSION);
    EXPECT_EQ(field(package, "Section"), "mail");
    EXPECT_EQ(field(package, "Maintainer"), "The Quellix developers <maintainers@quellix.example.org>");
    // The libraries the programs link, Qt's platform plugins, which none links but the window
    // cannot open without, and libsecret, which the passwords' keychain loads when it runs.
    const std::string depends = field(package, "Depends");
    for (const char* needed : {"qt6-qpa-plugins", "libqt6webenginewidgets6", "libqt6widgets6", "libqt6network6",
                               "libqt6keychain1", "libsecret-1-0"})
        EXPECT_NE(depends.find(needed), std::string::npos) << needed << " in " << depends;
}

} // namespace
} // namespace quellix
