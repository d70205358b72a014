// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mailpage/site_layout.h"

#include <string_view>

namespace quellix::test {

// The layout of Roundcube's inbox in `skin` ("elastic" or "larry"), with the values of the
// program's shipped layout file of that skin.
inline mailpage::SiteLayout roundcubeLayout(std::string_view skin)
{
    const bool larry = skin == "larry";
    mailpage::SiteLayout layout;
    layout.name = larry ? "roundcube-larry" : "roundcube-elastic";
    layout.caption = larry ? "Roundcube (larry skin)" : "Roundcube (elastic skin)";
    const char* skinLink = larry ? "link[href*=\"skins/larry/\"]" : "link[href*=\"skins/elastic/\"]";
    // larry's body names no task.
    layout.inboxPage = {larry ? "table#messagelist" : "body.task-mail table#messagelist", skinLink};
    layout.signedOutPage = {"#rcmloginuser", skinLink};
    layout.list = "table#messagelist";
    layout.rows = "table#messagelist > tbody > tr.message";
    layout.identityAttribute = "id";
    layout.titleText = larry ? "td.subject a[href*=\"_uid=\"] > span" : "td.subject span.subject a[href*=\"_uid=\"] > span";
    layout.senderText = "span.rcmContactAddress";
    layout.senderAddress = "span.rcmContactAddress";
    layout.senderAddressAttribute = "title";
    layout.selectGesture = larry ? mailpage::SelectGesture::ControlClick : mailpage::SelectGesture::Click;
    layout.selectTarget = larry ? "td.subject" : "td.selection > input";
    layout.selectedRow = ".selected";
    layout.deleteControl = "a[onclick*=\"command('delete'\"]";
    layout.checkMailControl = "a[onclick*=\"command('checkmail'\"]";
    layout.listBusy = "#messagestack .loading";
    layout.changesInPlace = true;
    return layout;
}

} // namespace quellix::test
