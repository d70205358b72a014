#pragma once

#include "browser/operation_gate.h"
#include "checking/clock.h"
#include "platform/autostart.h"
#include "platform/settings_store.h"
#include "rules/rule_lists.h"
#include "ui/window_layout_storage.h"

#include <QMainWindow>

#include <array>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QSplitter;
class QSystemTrayIcon;
class QTimer;
class QWebEngineProfile;
class QToolButton;

namespace quellix::browser {
class WebBrowser;
}

namespace quellix::ui {

class EntryListView;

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
    browser::OperationGate& gate() { return gate_; }
    browser::WebBrowser& browser() { return *mWB; }
    EntryListView& ruleList(RuleListId id) { return *ruleLists_[static_cast<std::size_t>(id)]; }
    RuleLists currentRuleLists() const;
    EntryListView& titlesPane() { return *lv; }        // `lv`
    EntryListView& sendersPane() { return *sender_lv; } // `sender_lv`
    QTimer& loopTimer() { return *Timer1; }
    QTimer& countdownTimer() { return *StatusBarTimer; }
    // A toolbar button ("ToolButton10") or a menu item ("Startwithwindows1", "Edit3") by name.
    QToolButton& toolButton(const QString& name);
    QAction& menuItem(const QString& name);
    QString statusText(int panel) const;
    void setStatusText(int panel, const QString& text);

    // Shows yesterday's and today's counts of deleted spam in the status bar.
    void update_status();

    // Rewrite one rule file from its list; a failure reaches the user in the error box. A
    // list whose file was not read at start is refused with IoError and its file left alone.
    void update_spam();
    void update_not_spam();
    void update_friends();
    void update_not_friends();

    // "Exit" of the File menu and of the tray menu: save the layout and end the program.
    void Exit1Click();
    void Show1Click();
    void Hide1Click();

    // Another start of the program asked for this window: an empty notice, then the window.
    void anotherStartRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildToolbar();
    void buildMenus();
    void buildPanes();
    void buildStatusBar();
    void buildTray();
    void formCreate();
    void loadRuleLists();
    void writeRuleList(RuleListId id);
    void onRuleListChanged(RuleListId id);
    void sortList(EntryListView& list);
    std::vector<StoredSize> storedSizes() const;
    void applyDesignedSizes();
    void restoreLayout();
    void saveLayout();
    QToolButton* addToolButton(const char* name, const QString& caption, const QString& hint,
                               int image);

    MainWindowSetup setup_;
    browser::OperationGate gate_;
    WindowLayoutStorage layoutStorage_;
    bool firstShowingDone_ = false;
    bool exiting_ = false;

    browser::WebBrowser* mWB = nullptr;
    std::array<EntryListView*, 4> ruleLists_{};
    // The lists whose files were read whole at start. Any other list shows less than its file
    // holds (or nothing), so writing it would lose the rest: it is never written in this run.
    std::array<bool, 4> readAtStart_{};
    EntryListView* lv = nullptr;
    EntryListView* sender_lv = nullptr;
    QSplitter* Splitter1 = nullptr;
    QSplitter* Splitter2 = nullptr;
    QSplitter* Splitter3 = nullptr;
    QSplitter* Splitter4 = nullptr;
    QSplitter* Splitter5 = nullptr;
    QSplitter* Splitter6 = nullptr;
    std::array<QLabel*, 3> statusPanels_{};
    QAction* Startwithwindows1 = nullptr;
    QMenu* TrayMenu = nullptr;
    QSystemTrayIcon* JvTrayIcon1 = nullptr;
    QTimer* Timer1 = nullptr;
    QTimer* StatusBarTimer = nullptr;
};

} // namespace quellix::ui
