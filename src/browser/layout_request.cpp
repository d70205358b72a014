// SPDX-License-Identifier: GPL-3.0-or-later
#include "browser/layout_request.h"

#include <QJsonArray>
#include <QString>

#include <string>
#include <vector>

namespace quellix::browser {
namespace {

// Qt reads a standard string as UTF-8.
QString text(const std::string& value)
{
    // Bytes that are not valid UTF-8 raise no error here; Qt puts replacement characters in their
    // place.
    return QString::fromStdString(value);
}

// Keeps the vector's order and its empty strings: {"a", ""} becomes ["a",""], and an empty vector
// becomes [] rather than null.
QJsonArray texts(const std::vector<std::string>& values)
{
    QJsonArray array;
    for (const std::string& value : values)
        array.append(text(value));
    return array;
}

} // namespace

// WebBrowser sends the result under "layout", or several in a "layouts" array whose positions the
// page's answer refers back to. The changesInPlace flag is not passed on, since beginWatching
// tests it on this side.
QJsonObject layoutRequest(const mailpage::SiteLayout& layout)
{
    // The keys are what the page script looks up, and some differ from the member names, such as
    // "busy" for listBusy. An empty text is sent as "", so no key is ever left out.
    return {
        {QStringLiteral("inbox"), texts(layout.inboxPage)},
        {QStringLiteral("signedOut"), texts(layout.signedOutPage)},
        {QStringLiteral("list"), text(layout.list)},
        {QStringLiteral("rows"), text(layout.rows)},
        {QStringLiteral("identity"), text(layout.identityAttribute)},
        {QStringLiteral("title"), text(layout.titleText)},
        {QStringLiteral("sender"), text(layout.senderText)},
        {QStringLiteral("senderAddress"), text(layout.senderAddress)},
        {QStringLiteral("senderAddressAttribute"), text(layout.senderAddressAttribute)},
        {QStringLiteral("gesture"), layout.selectGesture == mailpage::SelectGesture::ControlClick
                                        ? QStringLiteral("control-click")
                                        : QStringLiteral("click")},
        {QStringLiteral("selectTarget"), text(layout.selectTarget)},
        {QStringLiteral("selected"), text(layout.selectedRow)},
        {QStringLiteral("deleteControl"), text(layout.deleteControl)},
        {QStringLiteral("busy"), text(layout.listBusy)},
        {QStringLiteral("deleteConfirmed"), text(layout.deleteConfirmed)},
        {QStringLiteral("deleteRefused"), text(layout.deleteRefused)},
    };
}

} // namespace quellix::browser
