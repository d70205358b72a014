// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "browser/operation_gate.h"
#include "checking/clock.h"
#include "mailpage/site_layout.h"
#include "platform/autostart.h"
#include "platform/settings_store.h"
#include "rules/rule_book.h"
#include "ui/icon_set.h"
#include "ui/main_window_actions.h"
#include "ui/tray_tooltip.h"
#include "ui/window_layout_storage.h"

#include <QMainWindow>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QSplitter;
class QSystemTrayIcon;
class QTimer;
class QWebEngineProfile;

namespace quellix {
class SingleInstance;
}

namespace quellix::browser {
class WebBrowser;
}

namespace quellix::ui {

// The panels of the status bar, left to right.
enum class StatusPanel {
    Yesterday, // yesterday's count of deleted spam
    DayCount,  // today's count of deleted spam
    Countdown, // the time left till the loop's next check
};

class HarvestPaneView;
class RuleFileWatch;
class RuleListModel;
class RuleUndo;
class RuleListView;

// What the main window needs from the program around it.
struct MainWindowSetup {
    // The folder of the rule files and the log, ending with a separator.
    std::string programFolder;
    // The folder of the start page and the help document, ending with a separator; empty:
    // the program folder.
    std::string shippedFolder;
    SettingsStore* settings = nullptr;
    Autostart autostart;
    checking::Clock clock = checking::systemClock();
    // Where the browser keeps cookies and the like between runs; none keeps nothing.
    QWebEngineProfile* browserProfile = nullptr;
    // The running copy's ear for later starts of the program, if it has one.
    SingleInstance* instance = nullptr;
    // The webmail sites the program knows besides the classic inbox, as their layout files
    // describe them.
    std::vector<mailpage::SiteLayout> siteLayouts;
};

// The main window "Form1": the browser in the middle, the four rule lists in the side
// columns, the panes of unknown senders and titles across the top, the toolbar, the menus,
// the status bar and the tray icon.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(MainWindowSetup setup, QWidget* parent = nullptr);
    ~MainWindow() override;

    // What the commands of the window work with.
    const std::string& programFolder() const { return setup_.programFolder; }
    const std::string& shippedFolder() const
    {
        return setup_.shippedFolder.empty() ? setup_.programFolder : setup_.shippedFolder;
    }
    SettingsStore& settings() { return *setup_.settings; }
    const checking::Clock& clock() const { return setup_.clock; }
    const Autostart& autostart() const { return setup_.autostart; }
    const std::vector<mailpage::SiteLayout>& siteLayouts() const { return setup_.siteLayouts; }
    browser::OperationGate& gate() { return gate_; }
    browser::WebBrowser& browser() { return *browser_; }
    RuleBook& ruleBook() { return ruleBook_; }
    RuleListView& ruleList(RuleListId id) { return *ruleLists_[static_cast<std::size_t>(id)]; }
    // What a check judges by: the lists as they are now, not a copy.
    const RuleLists& currentRuleLists() const { return ruleBook_.lists(); }
    // The rule list whose file could not be read at start, if any: loading stopped there, so
    // it and the lists after it hold less than their files.
    std::optional<RuleListId> listNotReadAtStart() const { return ruleBook_.listNotReadAtStart(); }
    // Such a list was read at start, and its file could not be read when it changed on disk.
    bool listLostInRun(RuleListId id) const { return ruleBook_.wasLostInRun(id); }
    HarvestPaneView& titlesPane() { return *titlesPane_; }   // `lv`
    HarvestPaneView& sendersPane() { return *sendersPane_; } // `sender_lv`
    QTimer& loopTimer() { return *loopTimer_; }
    QTimer& countdownTimer() { return *countdownTimer_; }
    QSystemTrayIcon& trayIcon() { return *trayIcon_; }
    TrayTooltip& trayTooltip() { return *trayTooltip_; }
    // The commands of the toolbar, the menus and the tray, for the command classes to connect.
    const MainWindowActions& actions() const { return actions_; }
    QString statusText(StatusPanel panel) const;
    void setStatusText(StatusPanel panel, const QString& text);

    // Shows yesterday's and today's counts of deleted spam in the status bar.
    void showDayCounts();

    // A command that changes the rule lists holds one of these while it runs. A change of a
    // list's content is then not saved at once: the command saves the lists once, with
    // saveRuleList() or saveChangedLists(), so that a failed save reaches the user in one box
    // and the command ends there.
    class ListCommand {
    public:
        explicit ListCommand(MainWindow& window);
        ~ListCommand();
        ListCommand(const ListCommand&) = delete;
        ListCommand& operator=(const ListCommand&) = delete;

    private:
        MainWindow& window_;
    };

    // A list command runs now (perhaps waiting in one of its dialogs).
    bool listCommandRunning() const { return listCommands_ > 0; }

    // Writes each list changed since it was last written, as the window does on a change
    // while it shows. False, after the error box, when a write failed.
    bool saveChangedLists();

    // Rewrites one rule file from its list; throws IoError when that fails. A list whose file
    // was not read at start is refused with IoError and its file left alone, and so is one
    // whose file changed on disk: the list is read from it again instead.
    void writeRuleList(RuleListId id);
    // Rewrites one rule file as writeRuleList() does, whether or not the window shows. False,
    // after the error box, when the write failed.
    bool saveRuleList(RuleListId id);

    // "Exit" of the File menu and of the tray menu: save the layout and end the program.
    void exitProgram();
    // The session ends the program (SIGTERM, SIGHUP): as "Exit" does, once the work in hand is
    // done.
    void sessionEnded();
    void showWindow();
    void hideWindow();

    // Another start of the program asked for this window: an empty notice, then the window.
    // Both wait for the work in hand, so never come in the middle of a check.
    void anotherStartRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildToolbar();
    void buildMenus();
    void buildPanes();
    void buildSenderPanePopup();
    // Enables the senders pane's popup items as the selected sender's address allows: on
    // each change of the selection, and as the popup opens.
    void updateSenderPaneActions();
    void buildStatusBar();
    void buildTray();
    void loadAtStart();
    void onRuleListChanged(RuleListId id);
    void sortRuleList(RuleListId id);
    std::vector<StoredSize> storedSizes() const;
    void applyDesignedSizes();
    void restoreLayout();
    void saveLayout();
    // Adds a button to the toolbar, its object name `name`, and gives its action.
    QAction* addToolButton(const char* name, const QString& caption, const QString& hint, Picture picture);

    MainWindowSetup setup_;
    MainWindowActions actions_;
    RuleBook ruleBook_;
    // One model per rule list; they leave the book before it goes.
    std::array<std::unique_ptr<RuleListModel>, 4> ruleModels_;
    browser::OperationGate gate_;
    WindowLayoutStorage layoutStorage_;
    bool firstShowingDone_ = false;
    bool exiting_ = false;

    browser::WebBrowser* browser_ = nullptr;
    std::array<RuleListView*, 4> ruleLists_{};
    // How many list commands run now.
    int listCommands_ = 0;
    HarvestPaneView* titlesPane_ = nullptr;
    HarvestPaneView* sendersPane_ = nullptr;
    QSplitter* panesAndRest_ = nullptr;
    QSplitter* senderListsSplit_ = nullptr;
    QSplitter* browserAndTitleLists_ = nullptr;
    QSplitter* panesSplit_ = nullptr;
    QSplitter* senderListsAndRest_ = nullptr;
    QSplitter* titleListsSplit_ = nullptr;
    std::array<QLabel*, 3> statusPanels_{}; // by StatusPanel
    QSystemTrayIcon* trayIcon_ = nullptr;
    std::unique_ptr<TrayTooltip> trayTooltip_;
    QTimer* loopTimer_ = nullptr;
    QTimer* countdownTimer_ = nullptr;
    // Made once the lists are loaded, and gone before the book.
    std::unique_ptr<RuleFileWatch> ruleFileWatch_;
    std::unique_ptr<RuleUndo> ruleUndo_;
};

} // namespace quellix::ui
