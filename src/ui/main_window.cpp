#include "ui/main_window.h"

#include "browser/web_browser.h"
#include "checking/day_counters.h"
#include "platform/io_error.h"
#include "platform/single_instance.h"
#include "ui/harvest_pane_view.h"
#include "ui/icon_set.h"
#include "ui/message_boxes.h"
#include "ui/program_settings.h"
#include "ui/rule_list_model.h"
#include "ui/rule_list_view.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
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

const QString kSendersCaption =
    QStringLiteral("Senders - Double click or drag and drop to add to Friends section.");
const QString kTitlesCaption =
    QStringLiteral("Titles - Double click or drag and drop to add to Spam section.");

QWidget* boxed(QWidget* content, const char* name, const QString& caption, QWidget* parent)
{
    auto* box = new QGroupBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(content);
    return box;
}

QWidget* panel(QWidget* content, const char* name, QWidget* parent)
{
    auto* holder = new QWidget(parent);
    holder->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    return holder;
}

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
    const int total = sizes.value(0) + sizes.value(1);
    split.setSizes({size, std::max(0, total - size)});
}

void setLastSize(QSplitter& split, int size)
{
    const QList<int> sizes = split.sizes();
    const int total = sizes.value(0) + sizes.value(1);
    split.setSizes({std::max(0, total - size), size});
}

} // namespace

MainWindow::MainWindow(MainWindowSetup setup, QWidget* parent)
    : QMainWindow(parent), setup_(std::move(setup)), ruleBook_(setup_.programFolder), layoutStorage_(*setup_.settings, std::string(kProgramKey))
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(kApplicationTitle);
    setWindowIcon(applicationIcon());
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    setFont(font);

    buildToolbar();
    buildMenus();
    buildPanes();
    buildStatusBar();
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
    StatusBarTimer = new QTimer(this);
    StatusBarTimer->setObjectName(QStringLiteral("StatusBarTimer"));
    StatusBarTimer->setInterval(1000);
    buildTray();
    resize(840, 755);

    // A window closed some other way than "Exit" (the session ending) still keeps its layout.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        if (!exiting_)
            saveLayout();
    });
    // Later starts are answered from now on, also while a box of this start is open.
    if (setup_.instance != nullptr)
        connect(setup_.instance, &SingleInstance::anotherStartRequested, this, &MainWindow::anotherStartRequested);
    formCreate();
}

MainWindow::~MainWindow() = default;

QToolButton* MainWindow::addToolButton(const char* name, const QString& caption, const QString& hint,
                                       int image)
{
    auto* toolbar = findChild<QToolBar*>(QStringLiteral("ToolBar1"));
    auto* action = toolbar->addAction(imageListIcon(image), caption);
    action->setObjectName(QString::fromLatin1(name) + QStringLiteral("Action"));
    action->setToolTip(hint.isEmpty() ? caption : hint);
    auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(action));
    button->setObjectName(QString::fromLatin1(name));
    button->setFixedSize(56, 36);
    if (hint.isEmpty())
        button->setToolTip(QString());
    return button;
}

void MainWindow::buildToolbar()
{
    auto* toolbar = addToolBar(QStringLiteral("Toolbar"));
    toolbar->setObjectName(QStringLiteral("ToolBar1"));
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->setIconSize(QSize(16, 16));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    toolbar->setStyleSheet(QStringLiteral(
        "QToolBar#ToolBar1 { border: none; spacing: 0px; background: qlineargradient("
        "x1:0, y1:0, x2:0, y2:1, stop:0 #fdfdfd, stop:1 #c9d6ea); }"
        // The buttons are 56 pixels wide; a smaller caption font keeps "Unkn Only" and
        // "Start Chk" whole with the desktop's wider fonts.
        "QToolBar#ToolBar1 QToolButton { font-size: 7pt; padding: 0px; }"));

    addToolButton("ToolButton1", "Yahoo", "Go to Yahoo mail page.", 6);
    addToolButton("ToolButton3", "Get info",
                  "Get emails info from inbox page or if you are in address list page this will "
                  "get all your contact names.",
                  2);
    addToolButton("ToolButton14", "Unkn Only", "Show only  unknown senders and emails.", 24);
    addToolButton("ToolButton4", "Add", "Add a spam filter", 22);
    addToolButton("ToolButton2", "Run", "Delete spam from current web page.", 1);
    addToolButton("ToolButton6", "Back", "Go back.", 4);
    addToolButton("ToolButton7", "Forward", "Go forward.", 5);
    addToolButton("ToolButton13", "Refresh", "Refresh browser page.", 12);
    addToolButton("ToolButton9", "Stop", "Stop.", 7);
    QAction* separator = toolbar->addSeparator();
    QWidget* separatorWidget = toolbar->widgetForAction(separator);
    separatorWidget->setObjectName(QStringLiteral("ToolButton8"));
    separatorWidget->setFixedWidth(9);
    QToolButton* startCheck = addToolButton("ToolButton10", "Start Chk", "Start anti-spam loop.", 8);
    startCheck->defaultAction()->setCheckable(true);
    QToolButton* stopCheck = addToolButton("ToolButton12", "Stop Chk", "Stop anti-spam loop", 11);
    stopCheck->defaultAction()->setEnabled(false);
    addToolButton("ToolButton11", "Tools", QString(), 10);
    addToolButton("ToolButton5", "Update",
                  "Visit the Quellix web site to check for a newer version.", 23);
}

void MainWindow::buildMenus()
{
    menuBar()->setObjectName(QStringLiteral("MainMenu1"));
    auto addItem = [](QMenu* menu, const char* name, const QString& caption, const QIcon& icon) {
        QAction* action = menu->addAction(icon, caption);
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    QMenu* file = menuBar()->addMenu(QStringLiteral("File"));
    QAction* exit = addItem(file, "Exit1", QStringLiteral("E&xit"), exitMenuIcon());
    connect(exit, &QAction::triggered, this, &MainWindow::Exit1Click);
    QMenu* view = menuBar()->addMenu(QStringLiteral("View"));
    addItem(view, "Logfile1", QStringLiteral("Log file"), imageListIcon(20));
    QMenu* options = menuBar()->addMenu(QStringLiteral("Options"));
    Startwithwindows1 = addItem(options, "Startwithwindows1", QStringLiteral("Start with windows"), QIcon());
    Startwithwindows1->setCheckable(true);
    QMenu* help = menuBar()->addMenu(QStringLiteral("Help"));
    addItem(help, "Help2", QStringLiteral("Help"), imageListIcon(13));
    addItem(help, "About1", QStringLiteral("About"), imageListIcon(15));
}

void MainWindow::buildPanes()
{
    // The two panes of unknown senders and titles across the top.
    sender_lv = new HarvestPaneView(QStringLiteral("sender_lv"), kSendersCaption, 10);
    lv = new HarvestPaneView(QStringLiteral("lv"), kTitlesCaption, 12);
    Splitter4 = splitter(Qt::Horizontal, "Splitter4", 4, nullptr);
    Splitter4->addWidget(sender_lv);
    Splitter4->addWidget(lv);
    Splitter4->setStretchFactor(1, 1);

    // The rule lists: friends and not-friends on the left, spam and not-spam on the right.
    const struct {
        RuleListId id;
        const char* name;
        const char* column;
        const char* popup;
        std::array<const char*, 3> items;
    } lists[] = {
        {RuleListId::Spam, "spam_lv", QT_TR_NOOP("Title"), "PopupMenu1", {"Addcustom1", "Edit1", "Delete1"}},
        {RuleListId::NotSpam, "ListView1", QT_TR_NOOP("Title"), "PopupMenu2", {"Add1", "Edit2", "Delete2"}},
        {RuleListId::Friends, "ListView2", QT_TR_NOOP("Sender name"), "PopupMenu3", {"Add2", "Edit3", "Delete3"}},
        {RuleListId::NotFriends, "ListView3", QT_TR_NOOP("Sender name"), "PopupMenu4", {"Add3", "Edit4", "Delete4"}},
    };
    for (const auto& list : lists) {
        const auto slot = static_cast<std::size_t>(list.id);
        ruleModels_[slot] = std::make_unique<RuleListModel>(ruleBook_, list.id, tr(list.column));
        auto* view = new RuleListView(QString::fromLatin1(list.name), *ruleModels_[slot], 4);
        ruleLists_[slot] = view;
        auto* popup = new QMenu(this);
        popup->setObjectName(QString::fromLatin1(list.popup));
        const QString captions[] = {tr("Add"), tr("Edit"), tr("Delete")};
        for (std::size_t i = 0; i < list.items.size(); ++i)
            popup->addAction(captions[i])->setObjectName(QString::fromLatin1(list.items[i]));
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this,
                [view, popup](const QPoint& at) { popup->exec(view->viewport()->mapToGlobal(at)); });
    }

    Splitter2 = splitter(Qt::Vertical, "Splitter2", 3, nullptr);
    Splitter2->addWidget(boxed(&ruleList(RuleListId::Friends), "GroupBox3", QStringLiteral("Friends list  "), nullptr));
    Splitter2->addWidget(boxed(&ruleList(RuleListId::NotFriends), "GroupBox4", QStringLiteral("Not Friend list  "), nullptr));
    Splitter2->setStretchFactor(1, 1);
    Splitter6 = splitter(Qt::Vertical, "Splitter6", 3, nullptr);
    Splitter6->addWidget(boxed(&ruleList(RuleListId::Spam), "GroupBox1", QStringLiteral("Spam"), nullptr));
    Splitter6->addWidget(boxed(&ruleList(RuleListId::NotSpam), "GroupBox2", QStringLiteral("Not Spam"), nullptr));
    Splitter6->setStretchFactor(1, 1);

    mWB = new browser::WebBrowser(gate_, setup_.browserProfile);
    mWB->setObjectName(QStringLiteral("mWB"));

    Splitter3 = splitter(Qt::Horizontal, "Splitter3", 3, nullptr);
    Splitter3->addWidget(mWB);
    Splitter3->addWidget(panel(Splitter6, "Panel1", nullptr));
    Splitter3->setStretchFactor(0, 1);
    Splitter5 = splitter(Qt::Horizontal, "Splitter5", 3, nullptr);
    Splitter5->addWidget(panel(Splitter2, "Panel2", nullptr));
    Splitter5->addWidget(Splitter3);
    Splitter5->setStretchFactor(1, 1);

    Splitter1 = splitter(Qt::Vertical, "Splitter1", 3, this);
    Splitter1->addWidget(panel(Splitter4, "Panel3", nullptr));
    Splitter1->addWidget(Splitter5);
    Splitter1->setStretchFactor(1, 1);
    setCentralWidget(Splitter1);

    ruleBook_.setChangeHandler([this](RuleListId id) { onRuleListChanged(id); });
    for (const RuleListId id : kAllRuleLists)
        connect(ruleList(id).header(), &QHeaderView::sectionClicked, this, [this, id] { sortRuleList(id); });
    for (HarvestPaneView* pane : {lv, sender_lv})
        connect(pane->header(), &QHeaderView::sectionClicked, pane, &HarvestPaneView::sortOnce);
}

void MainWindow::buildStatusBar()
{
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    statusBar()->setSizeGripEnabled(true);
    const int widths[] = {250, 300, 50};
    const char* const texts[] = {"Yesterday: 0", "Current day: 0", ""};
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(QString::fromLatin1(texts[i]));
        label->setObjectName(QStringLiteral("StatusBar1Panel%1").arg(i));
        label->setMinimumWidth(widths[i]);
        if (i < 2)
            label->setFixedWidth(widths[i]);
        // The last panel stretches to the right edge.
        statusBar()->addWidget(label, i == 2 ? 1 : 0);
        statusPanels_[static_cast<std::size_t>(i)] = label;
    }
}

void MainWindow::buildTray()
{
    TrayMenu = new QMenu(this);
    TrayMenu->setObjectName(QStringLiteral("TrayMenu"));
    QAction* showItem = TrayMenu->addAction(imageListIcon(18), QStringLiteral("Show"));
    showItem->setObjectName(QStringLiteral("Show1"));
    connect(showItem, &QAction::triggered, this, &MainWindow::Show1Click);
    QAction* hideItem = TrayMenu->addAction(imageListIcon(19), QStringLiteral("Hide"));
    hideItem->setObjectName(QStringLiteral("Hide1"));
    connect(hideItem, &QAction::triggered, this, &MainWindow::Hide1Click);
    QAction* exitItem = TrayMenu->addAction(imageListIcon(9), QStringLiteral("Exit"));
    exitItem->setObjectName(QStringLiteral("Exit2"));
    connect(exitItem, &QAction::triggered, this, &MainWindow::Exit1Click);

    JvTrayIcon1 = new QSystemTrayIcon(applicationIcon(), this);
    JvTrayIcon1->setObjectName(QStringLiteral("JvTrayIcon1"));
    JvTrayIcon1->setContextMenu(TrayMenu);
    // A single click too: trays of the StatusNotifier kind never report a double click.
    connect(JvTrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger)
            Show1Click();
    });
    // Shown whether or not a tray is there yet: a panel that starts after Quellix, as at
    // login, takes the icon when it comes.
    JvTrayIcon1->show();
}

void MainWindow::formCreate()
{
    // Every error of the start is told in the error box, and the program runs on with what
    // was done before it.
    update_status();
    Startwithwindows1->setChecked(setup_.autostart.isEnabled());
    try {
        ruleBook_.load();
    } catch (const std::exception& error) {
        showErrorBox(this, QString::fromStdString(error.what()));
        return; // the start page is not loaded after a list that failed
    }
    const std::string startPage = shippedFolder() + "index.html";
    try {
        mWB->loadDocumentFromFile(startPage);
    } catch (const std::exception& error) {
        // A start page that is missing, unreadable or too large for the browser.
        showErrorBox(this, QStringLiteral("Cannot open file \"%1\". %2")
                               .arg(QString::fromStdString(startPage), QString::fromStdString(error.what())));
    }
}

QString MainWindow::statusText(int panel) const
{
    return statusPanels_.at(static_cast<std::size_t>(panel))->text();
}

void MainWindow::setStatusText(int panel, const QString& text)
{
    statusPanels_.at(static_cast<std::size_t>(panel))->setText(text);
}

QToolButton& MainWindow::toolButton(const QString& name)
{
    auto* button = findChild<QToolButton*>(name);
    if (button == nullptr)
        throw std::logic_error("the main window has no button " + name.toStdString());
    return *button;
}

QAction& MainWindow::menuItem(const QString& name)
{
    auto* action = findChild<QAction*>(name);
    if (action == nullptr)
        throw std::logic_error("the main window has no menu item " + name.toStdString());
    return *action;
}

void MainWindow::update_status()
{
    const auto texts = checking::DayCounters(*setup_.settings, setup_.clock).statusTexts();
    statusPanels_[1]->setText(QString::fromStdString(texts.currentDay));
    statusPanels_[0]->setText(QString::fromStdString(texts.yesterday));
}

void MainWindow::writeRuleList(RuleListId id)
{
    try {
        ruleBook_.write(id);
    } catch (const RuleListNotReadAtStart& refusal) {
        throw IoError(tr("The list was not saved, because its file \"%1\" was not read at start and is left "
                         "as it is")
                          .arg(QFile::decodeName(refusal.path().c_str()))
                          .toStdString());
    }
}

MainWindow::ListCommand::ListCommand(MainWindow& window) : window_(window)
{
    ++window_.listCommands_;
}

MainWindow::ListCommand::~ListCommand()
{
    --window_.listCommands_;
}

bool MainWindow::saveChangedLists()
{
    // Changes are saved only while the window shows, as onRuleListChanged() does.
    if (!isVisible())
        return true;
    for (const RuleListId id : kAllRuleLists) {
        if (!ruleBook_.isUnwritten(id))
            continue;
        try {
            writeRuleList(id);
        } catch (const IoError& error) {
            showErrorBox(this, QString::fromStdString(error.what()));
            return false;
        }
    }
    return true;
}

void MainWindow::onRuleListChanged(RuleListId id)
{
    // Only while the window shows: changes while it is hidden in the tray wait for the next
    // write of their list. A list command saves its own changes once.
    if (!isVisible() || listCommands_ > 0)
        return;
    try {
        writeRuleList(id);
    } catch (const IoError& error) {
        showErrorBox(this, QString::fromStdString(error.what()));
    }
}

void MainWindow::sortRuleList(RuleListId id)
{
    {
        // The sort is saved by the write below, also when it changed nothing.
        const ListCommand command(*this);
        ruleModels_[static_cast<std::size_t>(id)]->sortOnce();
    }
    try {
        writeRuleList(id);
    } catch (const IoError& error) {
        showErrorBox(this, QString::fromStdString(error.what()));
    }
}

std::vector<StoredSize> MainWindow::storedSizes() const
{
    const auto widget = [this](const char* name) { return findChild<QWidget*>(QString::fromLatin1(name)); };
    // The panes that fill their space are kept too but need no setting back.
    return {
        {"lv_Width", [this] { return lv->width(); }, {}},
        {"sender_lv_Width", [this] { return sender_lv->width(); }, [this](int w) { setFirstSize(*Splitter4, w); }},
        {"GroupBox3_Height", [widget] { return widget("GroupBox3")->height(); }, [this](int h) { setFirstSize(*Splitter2, h); }},
        {"GroupBox4_Height", [widget] { return widget("GroupBox4")->height(); }, {}},
        {"Panel2_Width", [widget] { return widget("Panel2")->width(); }, [this](int w) { setFirstSize(*Splitter5, w); }},
        {"GroupBox1_Height", [widget] { return widget("GroupBox1")->height(); }, [this](int h) { setFirstSize(*Splitter6, h); }},
        {"GroupBox2_Height", [widget] { return widget("GroupBox2")->height(); }, {}},
        {"Panel1_Width", [widget] { return widget("Panel1")->width(); }, [this](int w) { setLastSize(*Splitter3, w); }},
    };
}

void MainWindow::applyDesignedSizes()
{
    setFirstSize(*Splitter1, 127);
    setFirstSize(*Splitter4, 320);
    setFirstSize(*Splitter5, 169);
    setLastSize(*Splitter3, 169);
    setFirstSize(*Splitter2, 290);
    setFirstSize(*Splitter6, 290);
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (firstShowingDone_)
        return;
    firstShowingDone_ = true;
    try {
        layoutStorage_.restorePlacement(*this);
    } catch (const std::exception& error) {
        showErrorBox(this, QString::fromStdString(error.what()));
    }
    // The pane sizes need the window's own size, known once the showing has been laid out.
    QTimer::singleShot(0, this, [this] {
        applyDesignedSizes();
        layoutStorage_.restoreSizes(storedSizes());
    });
}

void MainWindow::saveLayout()
{
    try {
        layoutStorage_.save(*this, storedSizes());
    } catch (const std::exception& error) {
        showErrorBox(this, QString::fromStdString(error.what()));
    }
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (exiting_) {
        event->accept();
        return;
    }
    // Closing only puts the window away; the loop and the browser go on. Unless a tray holds
    // the icon now, the window is minimized instead, so that it can always be found again.
    event->ignore();
    if (QSystemTrayIcon::isSystemTrayAvailable() && JvTrayIcon1->isVisible())
        hide();
    else
        showMinimized();
}

void MainWindow::Exit1Click()
{
    saveLayout();
    exiting_ = true;
    close();
    QCoreApplication::quit();
}

void MainWindow::sessionEnded()
{
    gate_.deliver([this] { Exit1Click(); });
}

void MainWindow::Show1Click()
{
    // Back in the state it had: a maximized window comes back maximized.
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void MainWindow::Hide1Click()
{
    hide();
}

void MainWindow::anotherStartRequested()
{
    gate_.deliver([this] {
        showNotice(this, QString());
        Show1Click();
    });
}

} // namespace quellix::ui
