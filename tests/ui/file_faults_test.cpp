// SPDX-License-Identifier: GPL-3.0-or-later
// Faults in the files the program keeps, injected under the real main window and its commands:
// the folders not writable, the disk full, a limit on the size of files, a rule file replaced
// by a folder while the program runs, a read-only rule file at start and a half-written
// settings file. Each must reach the user as the program's error text and leave every rule
// file, the log and the settings file whole, with no temporary file left behind.
//
// CI runs these as root, whom permission bits do not stop, so each fault is made in a way that
// stops root as well as a user; the comment at each says how.
#include "browser/web_browser.h"
#include "checking/interval_value.h"
#include "checking/test_clock.h"
#include "rules/rule_file.h"
#include "support/browser_host_stub.h"
#include "support/dialog_answers.h"
#include "support/event_loop.h"
#include "support/file_bytes.h"
#include "support/file_capabilities.h"
#include "support/file_size_limit.h"
#include "support/inbox_page_text.h"
#include "support/small_disk.h"
#include "support/temp_folder.h"
#include "support/window_controls.h"
#include "ui/add_dialog.h"
#include "ui/add_filter_dialog.h"
#include "ui/check_commands.h"
#include "ui/dragged_entries.h"
#include "ui/edit_dialog.h"
#include "ui/harvest_pane_view.h"
#include "ui/interval_dialog.h"
#include "ui/main_window.h"
#include "ui/message_boxes.h"
#include "ui/object_names.h"
#include "ui/program_settings.h"
#include "ui/rule_edit_commands.h"
#include "ui/rule_list_view.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace quellix::ui {
namespace {

namespace names = object_names;

using test::DialogAnswers;

const std::string kInbox = "http://mail.example/ym/ShowFolder?box=Inbox";
// Eve's "Cheap pills" is spam by the title "cheap"; Ann Lee is a friend.
const std::string kInboxText = test::inboxPageText({{"Eve", "Cheap pills"}, {"Ann Lee", "Lunch"}});

// The inbox as the check reads it; every tick and press finds its element.
class InboxPage : public test::BrowserHostStub {
public:
    std::string documentText() override { return kInboxText; }
    std::string documentUrl() override { return kInbox; }
    bool clickElementById(std::string_view) override { return true; }
};

const RuleLists kUsedLists{
    .spam = {{"cheap", false}, {"lottery", true}},
    .notSpam = {{"invoice", false}},
    .friends = {{"Ann Lee", true}},
    .notFriends = {{"Spammer Inc", true}},
};
const std::string kUsedLog = "Spam[12/14/2026]: Zed->lottery win ||| Rule: spam_list=lottery perfect match\r\n"
                             "NoSp[12/14/2026]: Ann Lee->notes ||| Rule: Friends_list=Ann Lee perfect match\r\n";
// The lines a check of the inbox page adds to it.
const std::string kCheckedLines = "Spam[12/15/2026]: Eve->cheap pills ||| Rule: spam_list=cheap partial match\r\n"
                                  "NoSp[12/15/2026]: Ann Lee->lunch ||| Rule: Friends_list=Ann Lee perfect match\r\n";

// Every file and folder under `folder`, by its path below it, with a file's bytes: a file
// left cut short, lost, or a temporary file left behind all show as a difference.
std::map<std::string, std::string> filesUnder(const std::string& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string name = std::filesystem::relative(entry.path(), folder).string();
        files[name] = entry.is_directory() ? std::string("<folder>") : test::readFileBytes(entry.path());
    }
    return files;
}

// The files of a user who has used the program for a while, in one folder `disk`: the program
// folder (start page, the four lists, the log) and the settings folder. Keeping both on one
// disk lets one fault reach every file the program writes.
class FileFaultsTest : public ::testing::Test {
protected:
    FileFaultsTest()
    {
        setMessageBoxInterceptor([this](const ShownBox& box) { boxes.push_back(box.text); });
        std::filesystem::create_directory(disk());
    }
    ~FileFaultsTest() override
    {
        stopProgram();
        setMessageBoxInterceptor({});
    }

    std::string disk() const { return folder.file("disk"); }
    std::string programFolder() const { return disk() + "/program/"; }
    std::string settingsFolder() const { return disk() + "/config"; }
    std::string settingsFile() const { return settingsFolder() + "/settings.reg"; }
    std::string logFile() const { return programFolder() + "log.txt"; }
    std::string ruleFile(RuleListId id) const { return programFolder() + std::string(ruleFileName(id)); }

    // The program's and the settings' files as they are now.
    std::map<std::string, std::string> filesNow() const
    {
        auto files = filesUnder(programFolder());
        for (auto& [name, bytes] : filesUnder(settingsFolder()))
            files["config/" + name] = bytes;
        return files;
    }

    // Writes the files afresh, as a user has them after some use.
    void writeUsedFiles()
    {
        std::filesystem::remove_all(programFolder());
        std::filesystem::remove_all(settingsFolder());
        std::filesystem::create_directory(programFolder());
        std::filesystem::create_directory(settingsFolder());
        test::writeFileBytes(programFolder() + "index.html", "<p>start</p>");
        for (const RuleListId id : kAllRuleLists)
            writeRuleFile(kUsedLists[id], ruleFile(id));
        test::writeFileBytes(logFile(), kUsedLog);
        SettingsStore used(settingsFile());
        used.write(kProgramKey, "12/14/2026", std::string("3"));
        used.write(kProgramKey, "Panel2_Width", std::uint32_t{230});
        used.write(kProgramKey, "WebmailStartPage", std::string("https://mail.example/start"));
        checking::writeIntervalMinutes(used, 40);
    }

    // The program's start up to its window: the settings read, the window made (which loads
    // the lists and starts loading the start page).
    void makeWindow()
    {
        stopProgram();
        settings.emplace(settingsFile());
        MainWindowSetup setup;
        setup.programFolder = programFolder();
        setup.settings = &*settings;
        setup.autostart = Autostart(folder.file("autostart"));
        setup.clock = clock.clock();
        window = std::make_unique<MainWindow>(std::move(setup));
    }

    // The rest of the start: the window shows, its start page has loaded (unless the start
    // failed before it), and the commands are wired.
    void showProgram()
    {
        int pagesLoaded = 0;
        QObject::connect(&window->browser(), &browser::WebBrowser::documentComplete, window.get(),
                         [&pagesLoaded] { ++pagesLoaded; });
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        if (boxes.empty()) {
            ASSERT_TRUE(test::runUntil([&] { return pagesLoaded > 0; })) << "the start page did not load";
        }
        QObject::disconnect(&window->browser(), &browser::WebBrowser::documentComplete, window.get(), nullptr);
        intervalDialog = std::make_unique<IntervalDialog>(*settings);
        editCommands = std::make_unique<RuleEditCommands>(*window, addDialog, editDialog, addFilterDialog);
        checkCommands = std::make_unique<CheckCommands>(*window, *intervalDialog, checking::kMillisecondsPerMinute,
                                                        &page);
    }

    void startProgram()
    {
        makeWindow();
        showProgram();
    }

    // Starts the browser engine with a program that ends again, before a test changes what the
    // test thread may do (its capabilities, its mounts): a thread starts with what the thread
    // that made it had, and the engine's threads must keep the process's own.
    void startBrowserEngine()
    {
        writeUsedFiles();
        startProgram();
        stopProgram();
    }

    void stopProgram()
    {
        checkCommands.reset();
        editCommands.reset();
        intervalDialog.reset();
        window.reset();
        settings.reset();
    }

    // The popup "Add" of the spam list, answered as a user does.
    void addSpamTitle(const QString& typed)
    {
        DialogAnswers answers{&addDialog};
        answers.then([typed](QDialog& dialog) {
            QTest::keyClicks(&test::child<QLineEdit>(dialog, "Edit1"), typed);
            QTest::keyClick(&test::child<QLineEdit>(dialog, "Edit1"), Qt::Key_Return);
        });
        test::menuItem(*window, names::kSpamAddItem).trigger();
    }

    void run() { test::toolButton(*window, names::kRunButton).click(); }

    RuleList onDisk(RuleListId id) const
    {
        RuleList list;
        loadRuleFile(list, ruleFile(id), ReadAccess::ReadOnly);
        return list;
    }

    static RuleList plus(RuleList list, const RuleEntry& entry)
    {
        list.push_back(entry);
        return list;
    }

    test::TempFolder folder;
    test::ManualClock clock{test::localTime(2026, 12, 15, 9, 30)};
    std::vector<QString> boxes;
    InboxPage page;
    std::optional<SettingsStore> settings;
    std::unique_ptr<MainWindow> window;
    AddDialog addDialog;
    EditDialog editDialog;
    AddFilterDialog addFilterDialog;
    std::unique_ptr<IntervalDialog> intervalDialog;
    std::unique_ptr<RuleEditCommands> editCommands;
    std::unique_ptr<CheckCommands> checkCommands;
};

// --- writes that fail while the program runs ------------------------------------------------

// A fault in force for the life of the object.
class InjectedFault {
public:
    virtual ~InjectedFault() = default;
};

// The program folder and the settings folder made read-only (r-x). Root writes into them all
// the same, so the test thread also gives up the capabilities that let it pass over
// permission bits; then creating the temporary file beside the old one is refused, for root
// as for a user.
class FoldersShut : public InjectedFault {
public:
    explicit FoldersShut(const std::vector<std::string>& folders)
    {
        for (const std::string& shut : folders) {
            struct stat info {};
            EXPECT_EQ(::stat(shut.c_str(), &info), 0) << shut;
            EXPECT_EQ(::chmod(shut.c_str(), 0555), 0) << shut;
            modes_.emplace_back(shut, info.st_mode & 07777);
        }
        capabilities_.emplace();
    }
    ~FoldersShut() override
    {
        capabilities_.reset();
        for (const auto& [shut, mode] : modes_)
            ::chmod(shut.c_str(), mode);
    }

private:
    std::vector<std::pair<std::string, mode_t>> modes_;
    std::optional<test::WithoutFileCapabilities> capabilities_;
};

// The disk (a tiny tmpfs holding every file) filled to the last byte by another file. A full
// disk refuses root's writes too.
class DiskFilled : public InjectedFault {
public:
    explicit DiskFilled(std::string filler) : filler_(std::move(filler))
    {
        const int fd = ::open(filler_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        EXPECT_GE(fd, 0) << filler_;
        const std::string block(4096, 'x');
        while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
        }
        EXPECT_EQ(errno, ENOSPC);
        ::close(fd);
    }
    ~DiskFilled() override { std::filesystem::remove(filler_); }

private:
    std::string filler_;
};

// A limit on the size of any file the process writes, which holds for root. It holds for the
// whole process, the browser engine's threads too, so it is set just below what the writes
// need and only for as long as the writes take.
class FileSizeLimited : public InjectedFault {
public:
    explicit FileSizeLimited(rlim_t bytes) : limit_(bytes) { EXPECT_EQ(limit_.failure(), ""); }

private:
    test::FileSizeLimit limit_;
};

enum class FaultKind { FoldersShut, DiskFull, FileSizeLimit };

struct WriteFaultCase {
    FaultKind kind;
    const char* name;
    const char* text; // what the program says about it
    // The fault leaves the log room for the check's lines, which are added to its end: a full
    // disk still has the rest of the page the log's last bytes are in.
    bool logHasRoom = false;
};

void PrintTo(const WriteFaultCase& faultCase, std::ostream* out)
{
    *out << faultCase.name;
}

class WriteFaultTest : public FileFaultsTest, public ::testing::WithParamInterface<WriteFaultCase> {
protected:
    void SetUp() override
    {
        // The small disk must be there before the files are written onto it.
        if (GetParam().kind == FaultKind::DiskFull) {
            startBrowserEngine();
            smallDisk.emplace(disk(), 64 * 1024);
            if (!smallDisk->failure().empty())
                GTEST_SKIP() << "no small disk: " << smallDisk->failure();
        }
        writeUsedFiles();
        startProgram();
    }

    void TearDown() override
    {
        // The program goes before its disk does.
        stopProgram();
        smallDisk.reset();
    }

    std::unique_ptr<InjectedFault> inject() const
    {
        switch (GetParam().kind) {
        case FaultKind::FoldersShut:
            return std::make_unique<FoldersShut>(std::vector<std::string>{programFolder(), settingsFolder()});
        case FaultKind::DiskFull:
            return std::make_unique<DiskFilled>(disk() + "/filler");
        case FaultKind::FileSizeLimit:
            // Every write below makes its file longer, so the size of the smallest file stops
            // them all.
            return std::make_unique<FileSizeLimited>(static_cast<rlim_t>(smallestFileSize()));
        }
        return nullptr;
    }

    std::uintmax_t smallestFileSize() const
    {
        std::uintmax_t smallest = std::min(std::filesystem::file_size(logFile()),
                                           std::filesystem::file_size(settingsFile()));
        for (const RuleListId id : kAllRuleLists)
            smallest = std::min(smallest, std::filesystem::file_size(ruleFile(id)));
        return smallest;
    }

    std::optional<test::SmallDisk> smallDisk;
};

TEST_P(WriteFaultTest, EachWriteGivesTheProgramsTextAndLeavesEveryFileWhole)
{
    const auto before = filesNow();
    const QString text = QString::fromLatin1(GetParam().text);
    const QString shown = text + ".";
    {
        const auto fault = inject();

        // The spam list's popup "Add": the command writes the list once, and its failure is
        // told once.
        addSpamTitle("Free Offer");
        EXPECT_EQ(boxes, std::vector<QString>{shown});
        EXPECT_EQ(window->ruleBook()[RuleListId::Spam], plus(kUsedLists.spam, {"free offer", true}));

        // An entry dropped on the friends list: the window's rewrite on the change.
        boxes.clear();
        window->ruleList(RuleListId::Friends).dropFrom(&window->titlesPane(), *draggedEntriesData({{"Bob", true}}));
        EXPECT_EQ(boxes, std::vector<QString>{shown});
        EXPECT_EQ(window->ruleBook()[RuleListId::Friends], plus(kUsedLists.friends, {"Bob", true}));

        // "Run" on the inbox: neither the log nor the day's count of deleted spam can be
        // written, and both are told in one box after the check (the count alone where the
        // log had room for the check's lines).
        boxes.clear();
        run();
        const QString countFailure = "Today's count of deleted spam could not be saved (" + text + ").";
        EXPECT_EQ(boxes, std::vector<QString>{
                             GetParam().logHasRoom
                                 ? countFailure
                                 : "The log file \"" + QString::fromStdString(logFile()) + "\" could not be written (" +
                                       text + "): it holds none of this check's decisions.\n" + countFailure});
        EXPECT_EQ(window->statusText(StatusPanel::DayCount), "Current day: 0");
    }
    auto expected = before;
    if (GetParam().logHasRoom)
        expected["log.txt"] = kUsedLog + kCheckedLines;
    EXPECT_EQ(filesNow(), expected);

    // With the fault gone, the next writes keep what the window held on to.
    boxes.clear();
    window->writeRuleList(RuleListId::Spam);
    window->writeRuleList(RuleListId::Friends);
    run();
    EXPECT_TRUE(boxes.empty()) << boxes.front().toStdString();
    EXPECT_EQ(onDisk(RuleListId::Spam), plus(kUsedLists.spam, {"free offer", true}));
    EXPECT_EQ(onDisk(RuleListId::Friends), plus(kUsedLists.friends, {"Bob", true}));
    const std::string log = test::readFileBytes(logFile());
    EXPECT_EQ(log.substr(0, kUsedLog.size()), kUsedLog);
    EXPECT_NE(log.find("Spam[12/15/2026]: Eve->cheap pills", kUsedLog.size()), std::string::npos) << log;
    EXPECT_EQ(window->statusText(StatusPanel::DayCount), "Current day: 1");
}

INSTANTIATE_TEST_SUITE_P(
    Faults, WriteFaultTest,
    ::testing::Values(WriteFaultCase{FaultKind::FoldersShut, "FoldersReadOnlyWithoutRootsFileCapabilities",
                                     "File access denied"},
                      WriteFaultCase{FaultKind::DiskFull, "DiskFullOnA64KiBTmpfs", "Disk full", true},
                      WriteFaultCase{FaultKind::FileSizeLimit, "FileSizeLimitWithSigxfszIgnored", "File too large"}),
    [](const ::testing::TestParamInfo<WriteFaultCase>& faultCase) { return std::string(faultCase.param.name); });

// --- a rule file replaced by a folder -------------------------------------------------------

TEST_F(FileFaultsTest, ARuleFileReplacedByAFolderWhileRunningRefusesTheSaveAndKeepsTheEntry)
{
    // A file cannot be renamed over a folder, by root either, and the program refuses a
    // folder before it writes anything.
    writeUsedFiles();
    startProgram();
    const std::string spamFile = ruleFile(RuleListId::Spam);
    std::filesystem::remove(spamFile);
    std::filesystem::create_directory(spamFile);
    test::writeFileBytes(spamFile + "/inside.txt", "someone else's");
    const auto before = filesNow();

    addSpamTitle("Free Offer");
    EXPECT_EQ(boxes, std::vector<QString>{"File access denied."});
    EXPECT_EQ(window->ruleBook()[RuleListId::Spam], plus(kUsedLists.spam, {"free offer", true}));
    // A header click sorts and saves: refused the same way.
    boxes.clear();
    emit window->ruleList(RuleListId::Spam).header()->sectionClicked(0);
    EXPECT_EQ(boxes, std::vector<QString>{"File access denied."});
    EXPECT_EQ(filesNow(), before);

    // Once the file's place is free again, the next save keeps every entry.
    std::filesystem::remove_all(spamFile);
    boxes.clear();
    window->writeRuleList(RuleListId::Spam);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(onDisk(RuleListId::Spam), window->ruleBook()[RuleListId::Spam]);
    EXPECT_EQ(onDisk(RuleListId::Spam).size(), kUsedLists.spam.size() + 1);
}

// --- a read-only rule file at start ---------------------------------------------------------

TEST_F(FileFaultsTest, AReadOnlyRuleFileAtStartIsToldAndNoListLeftUnreadIsWrittenOver)
{
    // The lists load for reading and writing, so a read-only file is noticed at start. Root
    // opens a read-only file for writing all the same, so the program starts on a test thread
    // without root's file capabilities, where the open is refused as it is for the user.
    startBrowserEngine();
    for (const RuleListId readOnly : kAllRuleLists) {
        SCOPED_TRACE(std::string(ruleFileName(readOnly)));
        writeUsedFiles();
        ASSERT_EQ(::chmod(ruleFile(readOnly).c_str(), 0444), 0);
        const auto before = filesNow();
        boxes.clear();
        {
            const test::WithoutFileCapabilities capabilities;
            makeWindow();
        }
        showProgram();
        // Loading stops at the list that failed: those before it are there, it and those
        // after it are empty.
        EXPECT_EQ(boxes, std::vector<QString>{"File access denied."});
        bool reached = false;
        for (const RuleListId id : kAllRuleLists) {
            reached = reached || id == readOnly;
            EXPECT_EQ(window->ruleBook()[id], reached ? RuleList{} : kUsedLists[id]) << ruleFileName(id);
        }

        // An entry dropped on every list: the lists read at start are saved with it; a list
        // not read shows less than its file holds, so its file is never written over.
        reached = false;
        for (const RuleListId id : kAllRuleLists) {
            reached = reached || id == readOnly;
            boxes.clear();
            window->ruleList(id).dropFrom(&window->titlesPane(), *draggedEntriesData({{"zed", true}}));
            if (!reached) {
                EXPECT_TRUE(boxes.empty()) << ruleFileName(id);
                EXPECT_EQ(onDisk(id), plus(kUsedLists[id], {"zed", true})) << ruleFileName(id);
                continue;
            }
            const QString refusal = "The list was not saved, because its file \"" +
                                    QString::fromStdString(ruleFile(id)) +
                                    "\" was not read at start and is left as it is.";
            EXPECT_EQ(boxes, std::vector<QString>{refusal}) << ruleFileName(id);
            EXPECT_EQ(onDisk(id), kUsedLists[id]) << ruleFileName(id);
            EXPECT_TRUE(test::readFileBytes(ruleFile(id)) == before.at(std::string(ruleFileName(id))))
                << ruleFileName(id);
        }
        EXPECT_EQ(test::readFileBytes(logFile()), kUsedLog);
        stopProgram();
    }
}

// --- a damaged settings file at start ------------------------------------------------------

TEST_F(FileFaultsTest, AHalfWrittenSettingsFileIsSetAsideAndTheProgramStartsWithTheDefaults)
{
    // The settings as the program wrote them, and the same file cut short in the middle of the
    // interval's bytes ("00,0"), as a copy that stopped partway leaves it.
    writeUsedFiles();
    const std::string whole = test::readFileBytes(settingsFile());
    const std::string interval = "\"SpinEdit1_Value\"=hex:";
    const std::size_t intervalAt = whole.find(interval);
    ASSERT_NE(intervalAt, std::string::npos) << whole;
    const std::string halfWritten = whole.substr(0, intervalAt + interval.size() + 4);

    struct Case {
        const char* what;
        std::string bytes;
        bool damaged;
    };
    const Case cases[] = {{"the whole file", whole, false}, {"the file cut short", halfWritten, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeUsedFiles();
        test::writeFileBytes(settingsFile(), c.bytes);
        boxes.clear();
        startProgram();
        // The program's start tells loadProblem() in its box (the whole-program test shows
        // it); the window itself has nothing to tell.
        EXPECT_TRUE(boxes.empty());
        const std::string kept = settingsFile() + ".damaged";
        if (c.damaged) {
            ASSERT_TRUE(settings->loadProblem());
            // The cut line is the file's last.
            const auto line = std::count(c.bytes.begin(), c.bytes.end(), '\n') + 1;
            EXPECT_EQ(*settings->loadProblem(),
                      "The settings file \"" + settingsFile() + "\" could not be read (line " + std::to_string(line) +
                          ": a byte list is not two-digit hex bytes separated by commas); it was kept as \"" + kept +
                          "\" and Quellix starts with default settings.");
            EXPECT_EQ(test::readFileBytes(kept), c.bytes);
            EXPECT_FALSE(std::filesystem::exists(settingsFile()));
        } else {
            EXPECT_FALSE(settings->loadProblem());
        }
        // What the settings held, or the defaults.
        EXPECT_EQ(window->statusText(StatusPanel::Yesterday), c.damaged ? "Yesterday: 0" : "Yesterday: 3");
        EXPECT_EQ(webmailStartPage(*settings), c.damaged ? "https://mail.yahoo.com/" : "https://mail.example/start");
        ASSERT_TRUE(test::runUntil([&] {
            return window->findChild<QWidget*>(names::kSenderListsPanel)->width() == (c.damaged ? 169 : 230);
        })) << window->findChild<QWidget*>(names::kSenderListsPanel)->width();
        int minutesShown = 0;
        {
            DialogAnswers answers{intervalDialog.get()};
            answers.then([&minutesShown](QDialog& dialog) {
                minutesShown = test::child<QSpinBox>(dialog, "SpinEdit1").value();
                QTest::mouseClick(&test::child<QPushButton>(dialog, "Button2"), Qt::LeftButton);
            });
            test::toolButton(*window, names::kStartLoopButton).click();
        }
        EXPECT_EQ(minutesShown, c.damaged ? checking::kDefaultIntervalMinutes : 40);
        EXPECT_TRUE(boxes.empty());

        // The dialog keeps the minutes on closing: into a fresh file, beside the damaged copy.
        EXPECT_EQ(checking::readIntervalMinutes(SettingsStore(settingsFile())), minutesShown);
        if (c.damaged) {
            EXPECT_EQ(test::readFileBytes(kept), c.bytes);
        }
        stopProgram();
        std::filesystem::remove(kept);
    }
}

} // namespace
} // namespace quellix::ui
