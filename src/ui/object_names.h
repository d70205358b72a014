// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The object names of the main window and its parts. They were given when the window was
// designed and are kept as they are: the window's stored sizes are keyed by some of them
// ("Panel2_Width"), and the tests find the parts by them. Here each has a name that says what
// the part is.
namespace quellix::ui::object_names {

inline constexpr char kMainWindow[] = "Form1";
inline constexpr char kLoopTimer[] = "Timer1";
inline constexpr char kCountdownTimer[] = "StatusBarTimer";

// The toolbar and its buttons; a button's action is named after it with "Action" appended.
inline constexpr char kToolbar[] = "ToolBar1";
inline constexpr char kWebmailButton[] = "ToolButton1";
inline constexpr char kRunButton[] = "ToolButton2";
inline constexpr char kGetInfoButton[] = "ToolButton3";
inline constexpr char kAddFilterButton[] = "ToolButton4";
inline constexpr char kUpdateButton[] = "ToolButton5";
inline constexpr char kBackButton[] = "ToolButton6";
inline constexpr char kForwardButton[] = "ToolButton7";
inline constexpr char kToolbarSeparator[] = "ToolButton8";
inline constexpr char kStopLoadingButton[] = "ToolButton9";
inline constexpr char kStartLoopButton[] = "ToolButton10";
inline constexpr char kToolsButton[] = "ToolButton11";
inline constexpr char kStopLoopButton[] = "ToolButton12";
inline constexpr char kRefreshButton[] = "ToolButton13";
inline constexpr char kUnknownOnlyButton[] = "ToolButton14";

// The menu bar and its items.
inline constexpr char kMenuBar[] = "MainMenu1";
inline constexpr char kSavePageItem[] = "savePageForTesting";
inline constexpr char kExitItem[] = "Exit1";
inline constexpr char kUndoItem[] = "Undo1";
inline constexpr char kLogFileItem[] = "Logfile1";
inline constexpr char kStatisticsItem[] = "Statistics1";
inline constexpr char kStartAtLoginItem[] = "Startwithwindows1";
inline constexpr char kMailAccountsItem[] = "MailAccounts";
inline constexpr char kWebmailAddressItem[] = "webmailAddress";
inline constexpr char kHelpItem[] = "Help2";
inline constexpr char kAboutItem[] = "About1";

// The panes of unknown senders and titles, and the popup of the senders' pane.
inline constexpr char kSendersPane[] = "sender_lv";
inline constexpr char kTitlesPane[] = "lv";
inline constexpr char kSenderPanePopup[] = "SenderPanePopup";
inline constexpr char kAddressToFriendsItem[] = "AddressToFriends";
inline constexpr char kAddressToNotFriendsItem[] = "AddressToNotFriends";
inline constexpr char kDomainToFriendsItem[] = "DomainToFriends";
inline constexpr char kDomainToNotFriendsItem[] = "DomainToNotFriends";

// The four rule lists, the boxes around them, their popups and the popups' items.
inline constexpr char kSpamList[] = "spam_lv";
inline constexpr char kNotSpamList[] = "ListView1";
inline constexpr char kFriendsList[] = "ListView2";
inline constexpr char kNotFriendsList[] = "ListView3";
inline constexpr char kSpamBox[] = "GroupBox1";
inline constexpr char kNotSpamBox[] = "GroupBox2";
inline constexpr char kFriendsBox[] = "GroupBox3";
inline constexpr char kNotFriendsBox[] = "GroupBox4";
inline constexpr char kSpamPopup[] = "PopupMenu1";
inline constexpr char kNotSpamPopup[] = "PopupMenu2";
inline constexpr char kFriendsPopup[] = "PopupMenu3";
inline constexpr char kNotFriendsPopup[] = "PopupMenu4";
inline constexpr char kSpamAddItem[] = "Addcustom1";
inline constexpr char kSpamEditItem[] = "Edit1";
inline constexpr char kSpamDeleteItem[] = "Delete1";
inline constexpr char kNotSpamAddItem[] = "Add1";
inline constexpr char kNotSpamEditItem[] = "Edit2";
inline constexpr char kNotSpamDeleteItem[] = "Delete2";
inline constexpr char kFriendsAddItem[] = "Add2";
inline constexpr char kFriendsEditItem[] = "Edit3";
inline constexpr char kFriendsDeleteItem[] = "Delete3";
inline constexpr char kNotFriendsAddItem[] = "Add3";
inline constexpr char kNotFriendsEditItem[] = "Edit4";
inline constexpr char kNotFriendsDeleteItem[] = "Delete4";

// The browser, and the splitters and panels that hold the window's parts together.
inline constexpr char kBrowser[] = "mWB";
inline constexpr char kPanesAndRestSplitter[] = "Splitter1";
inline constexpr char kSenderListsSplitter[] = "Splitter2";
inline constexpr char kBrowserAndTitleListsSplitter[] = "Splitter3";
inline constexpr char kPanesSplitter[] = "Splitter4";
inline constexpr char kSenderListsAndRestSplitter[] = "Splitter5";
inline constexpr char kTitleListsSplitter[] = "Splitter6";
inline constexpr char kTitleListsPanel[] = "Panel1";
inline constexpr char kSenderListsPanel[] = "Panel2";
inline constexpr char kPanesPanel[] = "Panel3";

// The status bar; its panels are named after it with "Panel" and their place (0, 1, 2).
inline constexpr char kStatusBar[] = "StatusBar1";

// The tray icon, its menu and the menu's items.
inline constexpr char kTrayIcon[] = "JvTrayIcon1";
inline constexpr char kTrayMenu[] = "TrayMenu";
inline constexpr char kShowItem[] = "Show1";
inline constexpr char kHideItem[] = "Hide1";
inline constexpr char kTrayExitItem[] = "Exit2";

} // namespace quellix::ui::object_names
