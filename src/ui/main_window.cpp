// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main_window.h"

#include "browser/web_browser.h"
#include "checking/day_counters.h"
#include "platform/io_error.h"
#include "platform/single_instance.h"
#include "ui/added_entries_leave_panes.h"
#include "ui/command_shortcuts.h"
#include "ui/harvest_pane_view.h"
#include "ui/icon_set.h"
#include "ui/message_boxes.h"
#include "ui/object_names.h"
#include "ui/program_settings.h"
#include "ui/rule_file_watch.h"
#include "ui/rule_list_model.h"
#include "ui/rule_list_view.h"
#include "ui/rule_undo.h"
#include "ui/sender_address_entries.h"
#include "ui/toolbar_gradient.h"
#include "ui/tray_notice.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace quellix::ui {
namespace {

namespace names = object_names;

// Puts the content into a captioned group box, whose layout makes the box the content's Qt parent.
// With a null parent the box itself is left for the caller to place, as buildPanes() does by
// adding it to a splitter.
QWidget* boxed(QWidget* content, const char* name, const QString& caption, QWidget* parent)
{
    auto* box = new QGroupBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    // A screen reader names the list by the caption a user sees above it.
    content->setAccessibleName(caption.trimmed());
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(content);
    return box;
}

// An item of a menu or popup, named as the program and its tests know it.
QAction* namedItem(QMenu* menu, const char* name, const QString& caption, const QIcon& icon = {})
{
    QAction* item = menu->addAction(icon, caption);
    item->setObjectName(QString::fromLatin1(name));
    return item;
}

// Wraps the content in a plain widget without margins, so that a whole splitter can be looked up
// and measured under one name: storedSizes() finds the side panels' widths this way.
QWidget* panel(QWidget* content, const char* name, QWidget* parent)
{
    auto* holder = new QWidget(parent);
    holder->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    return holder;
}

// Children cannot be collapsed, so dragging a handle stops at a pane's minimum size and does not
// make the pane vanish.
QSplitter* splitter(Qt::Orientation orientation, const char* name, int handleWidth, QWidget* parent)
{
    auto* split = new QSplitter(orientation, parent);
    split->setObjectName(QString::fromLatin1(name));
    split->setHandleWidth(handleWidth);
    split->setChildrenCollapsible(false);
    return split;
}

// The first pane of a splitter takes `size`, the other the rest.
void setFirstSize(QSplitter& split, int size)
{
    const QList<int> sizes = split.sizes();
    // value() gives 0 for a pane that is not there. With 800 pixels in all and a size of 127 the
    // panes get 127 and 673; before the first layout the total can be smaller than the size, and
    // max() then gives the other pane 0 instead of a negative size.
    const int total = sizes.value(0) + sizes.value(1);
    split.setSizes({size, std::max(0, total - size)});
}

// The mirror image of setFirstSize(), for a splitter whose first pane is the one that stretches:
// 840 pixels in all and a size of 169 give 671 and 169.
void setLastSize(QSplitter& split, int size)
{
    const QList<int> sizes = split.sizes();
    const int total = sizes.value(0) + sizes.value(1);
    split.setSizes({std::max(0, total - size), size});
}

} // namespace

// The parts are built in the order they need each other: the shortcuts need the actions of toolbar
// and menus, and the sizes need the splitters. Loading comes when the status panels, the actions
// and the browser exist, for it fills all three. setup_ has to be declared before ruleBook_ and
// layoutStorage_, as both are initialized from it.
MainWindow::MainWindow(MainWindowSetup setup, QWidget* parent)
    : QMainWindow(parent), setup_(std::move(setup)), ruleBook_(setup_.programFolder),
      layoutStorage_(*setup_.settings, std::string(kProgramKey))
{
    setObjectName(QString::fromLatin1(names::kMainWindow));
    setWindowTitle(kApplicationTitle);
    setWindowIcon(applicationIcon());
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    setFont(font);

    buildToolbar();
    buildMenus();
    giveCommandShortcuts(actions_);
    buildPanes();
    makeAddedEntriesLeavePanes(*this);
    buildStatusBar();
    loopTimer_ = new QTimer(this);
    loopTimer_->setObjectName(QString::fromLatin1(names::kLoopTimer));
    // Both timers get just their interval here, a tenth of a second and a second; neither is
    // started by the constructor.
    loopTimer_->setInterval(100);
    countdownTimer_ = new QTimer(this);
    countdownTimer_->setObjectName(QString::fromLatin1(names::kCountdownTimer));
    countdownTimer_->setInterval(1000);
    buildTray();
    resize(840, 755);
    // A splitter lays a pane that does not stretch out at the size last set for it, also when
    // that was set before the splitter had a size of its own: set now, the sizes are in place
    // at the first layout, and the browser is given its size once instead of one for each
    // splitter that takes its own after the window has been laid out.
    applyDesignedSizes();
    // The kept sizes come second, because the designed ones would otherwise overwrite them.
    layoutStorage_.restoreSizes(storedSizes());

    // A window closed some other way than "Exit" (the session ending) still keeps its layout.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        // exitProgram() has saved the layout before it quits, so the flag prevents a second save
        // here.
        if (!exiting_)
            saveLayout();
    });
    // Later starts are answered from now on, also while a box of this start is open.
    if (setup_.instance != nullptr)
        connect(setup_.instance, &SingleInstance::anotherStartRequested, this, &MainWindow::anotherStartRequested);
    // A rule list that cannot be read is told inside this call and not thrown out of it, so the
    // file watch and the undo are made in that case as well.
    loadAtStart();
    ruleFileWatch_ = std::make_unique<RuleFileWatch>(*this);
    ruleUndo_ = std::make_unique<RuleUndo>(*this);
}

// Defaulted here and not in the class, since deleting what the unique_ptr members hold needs the
// complete types, which the includes above provide.
MainWindow::~MainWindow() = default;

// Adds one button at the right end of the toolbar and returns its action. The toolbar is looked up
// by name, so it must have been created and named before the first call. The button carries the
// plain name, the action the same name with "Action" added, which keeps the two apart in a search.
QAction* MainWindow::addToolButton(const char* name, const QString& caption, const QString& hint, Picture picture)
{
    auto* toolbar = findChild<QToolBar*>(QString::fromLatin1(names::kToolbar));
    auto* action = toolbar->addAction(pictureIcon(picture), caption);
    action->setObjectName(QString::fromLatin1(name) + QStringLiteral("Action"));
    action->setToolTip(hint.isEmpty() ? caption : hint);
    auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(action));
    button->setObjectName(QString::fromLatin1(name));
    // One size for all, whatever the length of the caption. The 13 buttons of 56 pixels and the
    // separator of 9 come to 737 pixels before margins, within the 840 the window starts with.
    button->setFixedSize(56, 36);
    // The action keeps its caption as the tooltip, but the button has taken that text over, so it
    // is cleared on the button itself: a button without a hint shows none.
    if (hint.isEmpty())
        button->setToolTip(QString());
    return action;
}

// Creates the toolbar and then its buttons from left to right, in the order of the calls. The
// actions are only stored in actions_ here; none of them is connected to anything yet.
void MainWindow::buildToolbar()
{
    auto* toolbar = addToolBar(QStringLiteral("Toolbar"));
    toolbar->setObjectName(QString::fromLatin1(names::kToolbar));
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->setIconSize(QSize(16, 16));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Without this, a right click would bring up the main window's own popup, in which the user
    // could switch the toolbar off.
    toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    paintToolbarGradient(*toolbar, *this);

    actions_.goToWebmail = addToolButton(names::kWebmailButton, tr("Yahoo"), tr("Go to Yahoo mail page."),
                                         Picture::Home);
    actions_.getInfo = addToolButton(names::kGetInfoButton, tr("Get info"),
                                     tr("Get emails info from inbox page or if you are in address list page this "
                                        "will get all your contact names."),
                                     Picture::Info);
    actions_.unknownOnly = addToolButton(names::kUnknownOnlyButton, tr("Unkn Only"),
                                         tr("Show only  unknown senders and emails."), Picture::Unknown);
    actions_.addFilter = addToolButton(names::kAddFilterButton, tr("Add"), tr("Add a spam filter"), Picture::AddFilter);
    actions_.run = addToolButton(names::kRunButton, tr("Run"), tr("Delete spam from current web page."), Picture::Run);
    actions_.back = addToolButton(names::kBackButton, tr("Back"), tr("Go back."), Picture::Back);
    actions_.forward = addToolButton(names::kForwardButton, tr("Forward"), tr("Go forward."), Picture::Forward);
    actions_.refresh = addToolButton(names::kRefreshButton, tr("Refresh"), tr("Refresh browser page."),
                                     Picture::Refresh);
    actions_.stopLoading = addToolButton(names::kStopLoadingButton, tr("Stop"), tr("Stop."), Picture::Stop);
    QAction* separator = toolbar->addSeparator();
    QWidget* separatorWidget = toolbar->widgetForAction(separator);
    separatorWidget->setObjectName(QString::fromLatin1(names::kToolbarSeparator));
    separatorWidget->setFixedWidth(9);
    actions_.startLoop = addToolButton(names::kStartLoopButton, tr("Start Chk"), tr("Start anti-spam loop."),
                                       Picture::LoopStart);
    // The two loop buttons start out as they stand for a loop that is off: the start button can
    // stay pressed but is not, and the stop button cannot be used.
    actions_.startLoop->setCheckable(true);
    actions_.stopLoop = addToolButton(names::kStopLoopButton, tr("Stop Chk"), tr("Stop anti-spam loop"),
                                      Picture::LoopStop);
    actions_.stopLoop->setEnabled(false);
    actions_.tools = addToolButton(names::kToolsButton, tr("Tools"), QString(), Picture::Spanner);
    actions_.update = addToolButton(names::kUpdateButton, tr("Update"),
                                    tr("Visit the Quellix web site to check for a newer version."), Picture::Update);
}

// Fills the menu bar and stores the items in actions_. "Exit" is the one item connected here, to
// the same exitProgram() that the tray menu uses.
void MainWindow::buildMenus()
{
    menuBar()->setObjectName(QString::fromLatin1(names::kMenuBar));
    // An '&' gives each menu its first letter for Alt; the captions show as they always have.
    QMenu* file = menuBar()->addMenu(tr("&File"));
    actions_.savePage = namedItem(file, names::kSavePageItem, tr("Save page for testing…"), QIcon());
    actions_.exit = namedItem(file, names::kExitItem, tr("E&xit"), exitMenuIcon());
    connect(actions_.exit, &QAction::triggered, this, &MainWindow::exitProgram);
    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    actions_.undo = namedItem(edit, names::kUndoItem, tr("&Undo"), QIcon());
    // The standard key gives each platform its own usual shortcut for Undo, such as Ctrl+Z.
    actions_.undo->setShortcut(QKeySequence::Undo);
    QMenu* view = menuBar()->addMenu(tr("&View"));
    actions_.logFile = namedItem(view, names::kLogFileItem, tr("Log file"), pictureIcon(Picture::Log));
    actions_.statistics = namedItem(view, names::kStatisticsItem, tr("Statistics"), QIcon());
    QMenu* options = menuBar()->addMenu(tr("&Options"));
    actions_.startAtLogin = namedItem(options, names::kStartAtLoginItem, tr("Start with windows"), QIcon());
    // Made tickable here; whether it is ticked is found out in loadAtStart().
    actions_.startAtLogin->setCheckable(true);
    actions_.mailAccounts = namedItem(options, names::kMailAccountsItem, tr("Mail accounts…"), QIcon());
    actions_.webmailAddress = namedItem(options, names::kWebmailAddressItem, tr("Webmail address…"), QIcon());
    QMenu* help = menuBar()->addMenu(tr("&Help"));
    actions_.help = namedItem(help, names::kHelpItem, tr("Help"), pictureIcon(Picture::Help));
    actions_.about = namedItem(help, names::kAboutItem, tr("About"), pictureIcon(Picture::Star));
}

// Needs sendersPane_, so buildPanes() calls it after making that pane. The items follow the
// selection: they are set once now, at each change of the selection, and again right before the
// popup opens.
void MainWindow::buildSenderPanePopup()
{
    auto* popup = new QMenu(this);
    popup->setObjectName(QString::fromLatin1(names::kSenderPanePopup));
    SenderPaneActions& items = actions_.senderPane;
    items.addressToFriends = namedItem(popup, names::kAddressToFriendsItem,
                                       tr("Add the sender's address to Friends list"));
    items.addressToNotFriends = namedItem(popup, names::kAddressToNotFriendsItem,
                                          tr("Add the sender's address to Not Friend list"));
    popup->addSeparator();
    items.domainToFriends = namedItem(popup, names::kDomainToFriendsItem,
                                      tr("Add the sender's domain to Friends list"));
    items.domainToNotFriends = namedItem(popup, names::kDomainToNotFriendsItem,
                                         tr("Add the sender's domain to Not Friend list"));
    updateSenderPaneActions();
    connect(sendersPane_, &QTreeWidget::itemSelectionChanged, this, &MainWindow::updateSenderPaneActions);
    sendersPane_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(sendersPane_, &QWidget::customContextMenuRequested, this, [this, popup](const QPoint& at) {
        updateSenderPaneActions();
        // An item view reports the point in the coordinates of its viewport. Mapped from the pane
        // itself, the popup would be off by the height of the header. exec() returns when the
        // popup has closed.
        popup->exec(sendersPane_->viewport()->mapToGlobal(at));
    });
}

// Enables an item just when an entry can be made from the first selected address. Address and
// domain are tested apart, because one may give an entry where the other gives none.
void MainWindow::updateSenderPaneActions()
{
    const std::string address = sendersPane_->firstSelectedAddress();
    const SenderPaneActions& items = actions_.senderPane;
    for (QAction* item : {items.addressToFriends, items.addressToNotFriends})
        item->setEnabled(!senderAddressEntry(address).empty());
    for (QAction* item : {items.domainToFriends, items.domainToNotFriends})
        item->setEnabled(!senderDomainEntry(address).empty());
}

// Builds the middle of the window from the inside out: the two panes across the top, and below
// them the sender lists, the browser and the title lists side by side. Most widgets are made
// without a parent and belong to the splitter or layout they are added to; the outermost splitter
// becomes the central widget.
void MainWindow::buildPanes()
{
    // The two panes of unknown senders and titles across the top.
    sendersPane_ = new HarvestPaneView(QString::fromLatin1(names::kSendersPane), HarvestPaneView::sendersCaption(), 10);
    titlesPane_ = new HarvestPaneView(QString::fromLatin1(names::kTitlesPane), HarvestPaneView::titlesCaption(), 12);
    panesSplit_ = splitter(Qt::Horizontal, names::kPanesSplitter, 4, nullptr);
    panesSplit_->addWidget(sendersPane_);
    panesSplit_->addWidget(titlesPane_);
    // The second pane alone has a stretch factor, so when the window grows, the titles take the
    // added width and the senders keep theirs.
    panesSplit_->setStretchFactor(1, 1);
    buildSenderPanePopup();

    // The rule lists: friends and not-friends on the left, spam and not-spam on the right.
    const struct {
        RuleListId id;
        const char* name;
        const char* column;
        const char* popup;
        std::array<const char*, 3> items;
    } lists[] = {
        {RuleListId::Spam,
         names::kSpamList,
         QT_TR_NOOP("Title"),
         names::kSpamPopup,
         {names::kSpamAddItem, names::kSpamEditItem, names::kSpamDeleteItem}},
        {RuleListId::NotSpam,
         names::kNotSpamList,
         QT_TR_NOOP("Title"),
         names::kNotSpamPopup,
         {names::kNotSpamAddItem, names::kNotSpamEditItem, names::kNotSpamDeleteItem}},
        {RuleListId::Friends,
         names::kFriendsList,
         QT_TR_NOOP("Sender name"),
         names::kFriendsPopup,
         {names::kFriendsAddItem, names::kFriendsEditItem, names::kFriendsDeleteItem}},
        {RuleListId::NotFriends,
         names::kNotFriendsList,
         QT_TR_NOOP("Sender name"),
         names::kNotFriendsPopup,
         {names::kNotFriendsAddItem, names::kNotFriendsEditItem, names::kNotFriendsDeleteItem}},
    };
    for (const auto& list : lists) {
        // Models, views and actions are stored under the number of the list's id and not under its
        // row in the table above, so the rows can be reordered without mixing up the lists.
        const auto slot = static_cast<std::size_t>(list.id);
        // The table only marks the column titles for translation; the translated text is fetched
        // here, when the window is made.
        ruleModels_[slot] = std::make_unique<RuleListModel>(ruleBook_, list.id, tr(list.column));
        auto* view = new RuleListView(QString::fromLatin1(list.name), *ruleModels_[slot], 4);
        ruleLists_[slot] = view;
        auto* popup = new QMenu(this);
        popup->setObjectName(QString::fromLatin1(list.popup));
        RuleListActions& listActions = actions_.ruleLists[static_cast<std::size_t>(list.id)];
        listActions.add = namedItem(popup, list.items[0], tr("Add"));
        listActions.edit = namedItem(popup, list.items[1], tr("Edit"));
        listActions.remove = namedItem(popup, list.items[2], tr("Delete"));
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        // The two pointers are captured by value, since the loop's variables are gone by the time
        // a menu is asked for. Captured by reference, they would dangle.
        connect(view, &QWidget::customContextMenuRequested, this,
                [view, popup](const QPoint& at) { popup->exec(view->viewport()->mapToGlobal(at)); });
    }

    // In both columns of lists the lower box stretches, so the upper one keeps its height and is
    // the one whose height storedSizes() sets back.
    senderListsSplit_ = splitter(Qt::Vertical, names::kSenderListsSplitter, 3, nullptr);
    senderListsSplit_->addWidget(boxed(&ruleList(RuleListId::Friends), names::kFriendsBox, tr("Friends list  "),
                                       nullptr));
    senderListsSplit_->addWidget(boxed(&ruleList(RuleListId::NotFriends), names::kNotFriendsBox,
                                       tr("Not Friend list  "), nullptr));
    senderListsSplit_->setStretchFactor(1, 1);
    titleListsSplit_ = splitter(Qt::Vertical, names::kTitleListsSplitter, 3, nullptr);
    titleListsSplit_->addWidget(boxed(&ruleList(RuleListId::Spam), names::kSpamBox, tr("Spam"), nullptr));
    titleListsSplit_->addWidget(boxed(&ruleList(RuleListId::NotSpam), names::kNotSpamBox, tr("Not Spam"), nullptr));
    titleListsSplit_->setStretchFactor(1, 1);

    browser_ = new browser::WebBrowser(gate_, setup_.browserProfile);
    browser_->setObjectName(QString::fromLatin1(names::kBrowser));

    browserAndTitleLists_ = splitter(Qt::Horizontal, names::kBrowserAndTitleListsSplitter, 3, nullptr);
    browserAndTitleLists_->addWidget(browser_);
    browserAndTitleLists_->addWidget(panel(titleListsSplit_, names::kTitleListsPanel, nullptr));
    // Here the first pane, the browser, stretches. The title lists at the right keep their width,
    // which is why their size is set with setLastSize().
    browserAndTitleLists_->setStretchFactor(0, 1);
    senderListsAndRest_ = splitter(Qt::Horizontal, names::kSenderListsAndRestSplitter, 3, nullptr);
    senderListsAndRest_->addWidget(panel(senderListsSplit_, names::kSenderListsPanel, nullptr));
    senderListsAndRest_->addWidget(browserAndTitleLists_);
    senderListsAndRest_->setStretchFactor(1, 1);

    panesAndRest_ = splitter(Qt::Vertical, names::kPanesAndRestSplitter, 3, this);
    panesAndRest_->addWidget(panel(panesSplit_, names::kPanesPanel, nullptr));
    panesAndRest_->addWidget(senderListsAndRest_);
    panesAndRest_->setStretchFactor(1, 1);
    setCentralWidget(panesAndRest_);

    // Set before loadAtStart() runs. Should the loading report changes, onRuleListChanged() finds
    // the window still hidden and does not write the lists straight back to their files.
    ruleBook_.setChangeHandler([this](RuleListId id) { onRuleListChanged(id); });
    // A click on a header sorts once. For a rule list the new order is also saved, by way of
    // sortRuleList(); the two harvest panes below are only sorted.
    for (const RuleListId id : kAllRuleLists)
        connect(ruleList(id).header(), &QHeaderView::sectionClicked, this, [this, id] { sortRuleList(id); });
    for (HarvestPaneView* pane : {titlesPane_, sendersPane_})
        connect(pane->header(), &QHeaderView::sectionClicked, pane, &HarvestPaneView::sortOnce);
}

void MainWindow::buildStatusBar()
{
    statusBar()->setObjectName(QString::fromLatin1(names::kStatusBar));
    statusBar()->setSizeGripEnabled(true);
    // The widths and texts belong together by position. That position is also the number of the
    // StatusPanel with which statusText() and setStatusText() pick a label, so the order here must
    // agree with that enum.
    const int widths[] = {250, 300, 50};
    const char* const texts[] = {QT_TR_NOOP("Yesterday: 0"), QT_TR_NOOP("Current day: 0"), ""};
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(tr(texts[i]));
        label->setObjectName((QString::fromLatin1(names::kStatusBar) + QStringLiteral("Panel%1")).arg(i));
        label->setMinimumWidth(widths[i]);
        // The first two panels keep 250 and 300 pixels whatever their text; the third has 50 as
        // its least width and can grow.
        if (i < 2)
            label->setFixedWidth(widths[i]);
        // The last panel stretches to the right edge.
        statusBar()->addWidget(label, i == 2 ? 1 : 0);
        statusPanels_[static_cast<std::size_t>(i)] = label;
    }
}

void MainWindow::buildTray()
{
    // The window is the menu's parent because a tray icon does not take ownership of the context
    // menu it is given.
    auto* trayMenu = new QMenu(this);
    trayMenu->setObjectName(QString::fromLatin1(names::kTrayMenu));
    actions_.showWindow = trayMenu->addAction(pictureIcon(Picture::Show), tr("Show"));
    actions_.showWindow->setObjectName(QString::fromLatin1(names::kShowItem));
    connect(actions_.showWindow, &QAction::triggered, this, &MainWindow::showWindow);
    actions_.hideWindow = trayMenu->addAction(pictureIcon(Picture::Hide), tr("Hide"));
    actions_.hideWindow->setObjectName(QString::fromLatin1(names::kHideItem));
    connect(actions_.hideWindow, &QAction::triggered, this, &MainWindow::hideWindow);
    actions_.trayExit = trayMenu->addAction(pictureIcon(Picture::Power), tr("Exit"));
    actions_.trayExit->setObjectName(QString::fromLatin1(names::kTrayExitItem));
    connect(actions_.trayExit, &QAction::triggered, this, &MainWindow::exitProgram);

    trayIcon_ = new QSystemTrayIcon(applicationIcon(), this);
    trayIcon_->setObjectName(QString::fromLatin1(names::kTrayIcon));
    trayIcon_->setContextMenu(trayMenu);
    // The tooltip object refers to the icon, so the icon has to exist first.
    trayTooltip_ = std::make_unique<TrayTooltip>(*trayIcon_);
    // A single click too: trays of the StatusNotifier kind never report a double click.
    connect(trayIcon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Other reasons are left alone, among them the request for the context menu, which must
        // not bring up the window as well. Where a double click is reported as a click first, the
        // second call finds the window already showing.
        if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger)
            showWindow();
    });
    // Shown whether or not a tray is there yet: a panel that starts after Quellix, as at
    // login, takes the icon when it comes.
    trayIcon_->show();
}

void MainWindow::loadAtStart()
{
    // Every error of the start is told in the error box, and the program runs on with what
    // was done before it.
    showDayCounts();
    // Ticking an item from code emits toggled but not triggered, so a handler connected to
    // triggered does not take this for a choice of the user.
    actions_.startAtLogin->setChecked(setup_.autostart.isEnabled());
    try {
        ruleBook_.load();
    } catch (const IoError& error) {
        showErrorBox(this, QString::fromStdString(error.what()));
        return; // the start page is not loaded after a list that failed
    }
    // The two parts are simply joined, so the folder has to end with its separator.
    const std::string startPage = shippedFolder() + "index.html";
    try {
        browser_->loadDocumentFromFile(startPage);
    } catch (const browser::BrowserError& error) {
        // A start page that is missing, unreadable or too large for the browser.
        showErrorBox(this, tr("Cannot open file \"%1\". %2")
                               .arg(QString::fromStdString(startPage), QString::fromStdString(error.what())));
    }
}

// The panel's number is the index of its label. at() throws for a number outside the array instead
// of reading past its end, and buildStatusBar() must have filled the array before.
QString MainWindow::statusText(StatusPanel panel) const
{
    return statusPanels_.at(static_cast<std::size_t>(panel))->text();
}

void MainWindow::setStatusText(StatusPanel panel, const QString& text)
{
    statusPanels_.at(static_cast<std::size_t>(panel))->setText(text);
}

void MainWindow::showDayCounts()
{
    // The counters are made anew for each call, from the settings and the clock, so nothing in the
    // window has to be kept in step with them.
    const auto texts = checking::DayCounters(*setup_.settings, setup_.clock).statusTexts();
    setStatusText(StatusPanel::DayCount, QString::fromStdString(texts.currentDay));
    setStatusText(StatusPanel::Yesterday, QString::fromStdString(texts.yesterday));
}

// Writes one list and gives its callers a single kind of error to handle. The two refusals of the
// rule book, for a list that was not read and for a file that changed meanwhile, become an IoError
// with a text for the user; an IoError from the write itself passes through as it is.
void MainWindow::writeRuleList(RuleListId id)
{
    try {
        ruleBook_.write(id);
    } catch (const RuleListNotReadAtStart& refusal) {
        // The path is in the system's encoding for file names, and decodeName() turns it into text
        // that can be shown, also with letters outside ASCII.
        const QString path = QFile::decodeName(refusal.path().c_str());
        // One exception type stands for two histories, and only the rule book knows which it was:
        // a list lost during the run gets another sentence than one that failed at start.
        if (ruleBook_.wasLostInRun(id))
            throw IoError(tr("The list was not saved, because its file \"%1\" could not be read when it changed on "
                             "disk and is left as it is")
                              .arg(path)
                              .toStdString());
        throw IoError(tr("The list was not saved, because its file \"%1\" was not read at start and is left "
                         "as it is")
                          .arg(path)
                          .toStdString());
    } catch (const RuleFileChangedOnDisk& refusal) {
        throw IoError(tr("The list was not saved, because its file \"%1\" changed on disk meanwhile. The list "
                         "now shows what the file holds: make your change again.")
                          .arg(QFile::decodeName(refusal.path().c_str()))
                          .toStdString());
    }
}

// The same write for callers that do not want an exception: the failure is shown in the box, and
// false tells the caller that the list is still not saved.
bool MainWindow::saveRuleList(RuleListId id)
{
    try {
        writeRuleList(id);
        return true;
    } catch (const IoError& error) {
        showErrorBox(this, QString::fromStdString(error.what()));
        return false;
    }
}

// While an object of this type lives, onRuleListChanged() saves nothing and all changes belong to
// one step of Undo. It counts instead of setting a flag, so commands may nest: when an inner one
// ends, the count falls from 2 to 1 and saving stays held back until the outer one ends too.
MainWindow::ListCommand::ListCommand(MainWindow& window) : window_(window)
{
    ++window_.listCommands_;
    // What one command changes, Undo takes back in one.
    window_.ruleBook_.beginStep();
}

// The step ends before the count falls, so a change reported by endStep() still counts as part of
// the command. Nothing is saved here; the command has to do that itself, for example with
// saveChangedLists().
MainWindow::ListCommand::~ListCommand()
{
    window_.ruleBook_.endStep();
    --window_.listCommands_;
}

bool MainWindow::saveChangedLists()
{
    // Changes are saved only while the window shows, as onRuleListChanged() does.
    if (!isVisible())
        return true;
    // Stops at the first list that fails, so the user gets one box and not one for each list. The
    // lists after it are not tried and stay marked as unwritten for a later call.
    for (const RuleListId id : kAllRuleLists) {
        if (ruleBook_.isUnwritten(id) && !saveRuleList(id))
            return false;
    }
    // True says that no write failed. It is also the answer for a hidden window, where nothing was
    // written.
    return true;
}

void MainWindow::onRuleListChanged(RuleListId id)
{
    // Only while the window shows: changes while it is hidden in the tray wait for the next
    // write of their list. A list command saves its own changes once.
    if (!isVisible() || listCommands_ > 0)
        return;
    // The result is not needed here, since a failure has already been shown in the error box.
    saveRuleList(id);
}

// The inner block ends the command, and so the step of Undo, before the list is written. Without
// the command object, a change reported by the sort would be saved at once and then a second time
// by the call at the end.
void MainWindow::sortRuleList(RuleListId id)
{
    {
        // The sort is saved by the write below, also when it changed nothing.
        const ListCommand command(*this);
        ruleModels_[static_cast<std::size_t>(id)]->sortOnce();
    }
    saveRuleList(id);
}

// Describes each kept size by its key, a function that measures it and a function that sets it
// back. Both restoring and saving use this one table, so the keys cannot drift apart. An empty
// third entry marks a pane that gets what its neighbour leaves: setting the senders' width settles
// the titles' width too.
std::vector<StoredSize> MainWindow::storedSizes() const
{
    // The boxes and panels have no members of their own and are found by object name whenever they
    // are measured, so their names must match those given in buildPanes().
    const auto widget = [this](const char* name) { return findChild<QWidget*>(QString::fromLatin1(name)); };
    // A part's size is kept under its object name with what the size measures.
    const auto width = [](const char* name) { return std::string(name) + "_Width"; };
    const auto height = [](const char* name) { return std::string(name) + "_Height"; };
    // The panes that fill their space are kept too but need no setting back.
    return {
        {width(names::kTitlesPane), [this] { return titlesPane_->width(); }, {}},
        {width(names::kSendersPane), [this] { return sendersPane_->width(); },
         [this](int w) { setFirstSize(*panesSplit_, w); }},
        {height(names::kFriendsBox), [widget] { return widget(names::kFriendsBox)->height(); },
         [this](int h) { setFirstSize(*senderListsSplit_, h); }},
        {height(names::kNotFriendsBox), [widget] { return widget(names::kNotFriendsBox)->height(); }, {}},
        {width(names::kSenderListsPanel), [widget] { return widget(names::kSenderListsPanel)->width(); },
         [this](int w) { setFirstSize(*senderListsAndRest_, w); }},
        {height(names::kSpamBox), [widget] { return widget(names::kSpamBox)->height(); },
         [this](int h) { setFirstSize(*titleListsSplit_, h); }},
        {height(names::kNotSpamBox), [widget] { return widget(names::kNotSpamBox)->height(); }, {}},
        {width(names::kTitleListsPanel), [widget] { return widget(names::kTitleListsPanel)->width(); },
         [this](int w) { setLastSize(*browserAndTitleLists_, w); }},
    };
}

// Sets the sizes used when none are kept. In a window 840 pixels wide, two side panels of 169 and
// two handles of 3 leave the browser about 496. The constructor calls this before the first
// layout, when the pane that stretches may be given 0 and grows later.
void MainWindow::applyDesignedSizes()
{
    setFirstSize(*panesAndRest_, 127);
    setFirstSize(*panesSplit_, 320);
    setFirstSize(*senderListsAndRest_, 169);
    setLastSize(*browserAndTitleLists_, 169);
    setFirstSize(*senderListsSplit_, 290);
    setFirstSize(*titleListsSplit_, 290);
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Later showings, such as from the tray, must leave the window where the user has put it. The
    // flag is set before the restoring, so a further show event during it does not start it again.
    if (firstShowingDone_)
        return;
    firstShowingDone_ = true;
    try {
        layoutStorage_.restorePlacement(*this);
    } catch (const LayoutError& error) {
        showErrorBox(this, QString::fromStdString(error.what()));
    }
    // The panes keep the sizes set when the window was made: a window that takes its kept
    // size here gives the difference to the panes that stretch, the browser among them.
}

// A failure is shown but not passed on, so that an exit under way is still completed.
void MainWindow::saveLayout()
{
    try {
        layoutStorage_.save(*this, storedSizes());
    } catch (const IoError& error) {
        showErrorBox(this, QString::fromStdString(error.what()));
    }
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Only exitProgram() sets the flag. Without this branch a real exit would be refused like any
    // other closing, and the window would just be put away.
    if (exiting_) {
        event->accept();
        return;
    }
    // Closing only puts the window away; the loop and the browser go on. Unless a tray holds
    // the icon now, the window is minimized instead, so that it can always be found again.
    event->ignore();
    // Both conditions are needed: a desktop may have no tray at all, or the icon may not be shown
    // in it. In either case a hidden window would leave the user nothing to click.
    if (QSystemTrayIcon::isSystemTrayAvailable() && trayIcon_->isVisible()) {
        hide();
        TrayNotice::tellOnce(*setup_.settings, *trayIcon_);
    } else {
        showMinimized();
    }
}

// The layout is saved while the window is still as the user left it. The flag has to be set before
// close(), or closeEvent() would only hide the window, and it also stops the handler of
// aboutToQuit from saving again. quit() is called explicitly, because the window may already be
// hidden in the tray when the exit is chosen.
void MainWindow::exitProgram()
{
    saveLayout();
    exiting_ = true;
    close();
    QCoreApplication::quit();
}

// The exit is handed to gate_ and not run directly, so it is the gate that decides when it takes
// place; anotherStartRequested() goes the same way.
void MainWindow::sessionEnded()
{
    gate_.deliver([this] { exitProgram(); });
}

void MainWindow::showWindow()
{
    // Back in the state it had: a maximized window comes back maximized.
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    // Each call covers another case: the window may be hidden in the tray, covered by other
    // windows, or in view without the keyboard focus.
    show();
    raise();
    activateWindow();
}

// Hides directly and not through closeEvent(), so there is no notice, and no test whether a tray
// holds the icon.
void MainWindow::hideWindow()
{
    hide();
}

// Answers a further start of the program from the running one: the notice is called first, and the
// window is brought up when that call has returned.
void MainWindow::anotherStartRequested()
{
    gate_.deliver([this] {
        showNotice(this, QString());
        showWindow();
    });
}

} // namespace quellix::ui
