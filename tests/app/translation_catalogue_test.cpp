// SPDX-License-Identifier: GPL-3.0-or-later
// The English catalogue of the window layer's texts: every text a user sees there is marked for
// translation, and the catalogue in the source tree holds exactly what the code marks.
#include "support/file_bytes.h"
#include "support/temp_folder.h"

#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace quellix {
namespace {

// Checks the catalogue in two ways that complement each other. The first test lets lupdate bring a
// temporary copy up to date from the present sources and accepts no differing byte, leaving the
// source tree untouched. The second looks up fixed texts in the catalogue itself, which catches a
// text that lost its marking and its entry together, a change the first test would accept.
const std::string kSourceDir = QUELLIX_SOURCE_DIR;
const std::string kCatalogue = kSourceDir + "/share/translations/quellix_en.ts";

// The window layer's sources, as the build's lupdate target takes them.
QStringList translatedSources()
{
    QStringList files;
    // Only files directly in these folders are taken, not those in subfolders, and headers only
    // from src/ui.
    for (const auto& [folder, endings] :
         {std::pair<std::string, std::vector<std::string>>{"src/ui", {".cpp", ".h"}}, {"src/app", {".cpp"}}}) {
        for (const auto& entry : std::filesystem::directory_iterator(kSourceDir + "/" + folder)) {
            const std::string ending = entry.path().extension().string();
            if (std::find(endings.begin(), endings.end(), ending) != endings.end())
                files << QString::fromStdString(entry.path().string());
        }
    }
    // Directory iteration has no defined order; sorting gives lupdate the same command line
    // everywhere.
    files.sort();
    return files;
}

TEST(TranslationCatalogue, HoldsExactlyTheTextsTheCodeMarks)
{
    test::TempFolder folder;
    const std::string fresh = folder.file("quellix_en.ts");
    test::writeFileBytes(fresh, test::readFileBytes(kCatalogue));
    QProcess lupdate;
    lupdate.setProgram(QStringLiteral(QUELLIX_LUPDATE));
    // Leaving out locations keeps moved code from changing the file, and dropping obsolete entries
    // makes a text that has left the code show up as a difference.
    lupdate.setArguments(QStringList{"-locations", "none", "-no-obsolete", "-I",
                                     QString::fromStdString(kSourceDir + "/src")} +
                         translatedSources() + QStringList{"-ts", QString::fromStdString(fresh)});
    lupdate.start();
    // Also false when lupdate could not be started.
    ASSERT_TRUE(lupdate.waitForFinished(60000));
    ASSERT_EQ(lupdate.exitCode(), 0) << lupdate.readAllStandardError().toStdString();
    EXPECT_EQ(test::readFileBytes(fresh), test::readFileBytes(kCatalogue))
        << "share/translations/quellix_en.ts is behind the code: run the quellix_lupdate target";
}

TEST(TranslationCatalogue, MarksTheProgramsOwnMessages)
{
    // The search includes both source tags, so "Start Chk" has to be a whole entry, not part of a
    // longer one.
    const std::string catalogue = test::readFileBytes(kCatalogue);
    for (const char* text :
         {"This program is already started !", "You are not in the Yahoo classic inbox, not the Yahoo beta inbox !",
          "You should add some spam titles before start process !", "Start Chk",
          "Senders - Double click or drag and drop to add to Friends section.", "Start with windows",
          "Add spam title."})
        EXPECT_NE(catalogue.find(std::string("<source>") + text + "</source>"), std::string::npos) << text;
}

} // namespace
} // namespace quellix
