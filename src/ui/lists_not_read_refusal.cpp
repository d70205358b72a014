// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/lists_not_read_refusal.h"

#include "ui/main_window.h"
#include "ui/message_boxes.h"

#include <QCoreApplication>
#include <QFile>

#include <string>

namespace quellix::ui {

// Decides whether a check may start, by asking the window for a rule list that could not be read.
// refusalText() builds the message or gives nothing, and the two public questions turn that into
// true or false and show the box. A command is told at each refusal, while page loads share one
// flag that is set at the first box and not cleared again. The window is held by reference and
// must outlive this object.
ListsNotReadRefusal::ListsNotReadRefusal(MainWindow& window) : window_(window) {}

std::optional<QString> ListsNotReadRefusal::refusalText() const
{
    // Asked anew at each call and not remembered, so a refusal ends as soon as the window no
    // longer reports an unread list.
    const std::optional<RuleListId> unread = window_.listNotReadAtStart();
    if (!unread)
        return std::nullopt;
    const std::string path = window_.programFolder() + std::string(ruleFileName(*unread));
    if (window_.listLostInRun(*unread))
        return QCoreApplication::translate(
                   "quellix::ui::ListsNotReadRefusal",
                   "No check was made, because the rule file \"%1\" could not be read when it changed on disk: "
                   "checking without that list could delete wanted mail. Make the file readable and start "
                   "Quellix again.")
            .arg(QFile::decodeName(path.c_str()));
    return QCoreApplication::translate(
               "quellix::ui::ListsNotReadRefusal",
               "No check was made, because the rule file \"%1\" could not be read at start: checking "
               "without that list could delete wanted mail. Make the file readable and start Quellix "
               "again.")
        .arg(QFile::decodeName(path.c_str()));
}

bool ListsNotReadRefusal::refusesCommand()
{
    const std::optional<QString> text = refusalText();
    if (!text)
        return false;
    showErrorBox(&window_, *text);
    return true;
}

bool ListsNotReadRefusal::refusesPageLoadCheck()
{
    const std::optional<QString> text = refusalText();
    if (!text)
        return false;
    // The flag is set before the box opens, so another page load that arrives while the box is
    // still up is refused without a second one.
    if (!pageLoadRefusalTold_) {
        pageLoadRefusalTold_ = true;
        showErrorBox(&window_, *text);
    }
    return true;
}

} // namespace quellix::ui
