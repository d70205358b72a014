// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "browser/web_browser.h"
#include "support/event_loop.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace quellix::test {

// The documents a browser reports complete, by address and in the order it reports them,
// and loads that wait for that report.
class PageLoads {
public:
    explicit PageLoads(browser::WebBrowser& browser) : browser_(browser)
    {
        connection_ = QObject::connect(&browser, &browser::WebBrowser::documentComplete,
                                       [this](const QString& url) { completed_.push_back(url.toStdString()); });
    }
    ~PageLoads() { QObject::disconnect(connection_); }

    PageLoads(const PageLoads&) = delete;
    PageLoads& operator=(const PageLoads&) = delete;

    const std::vector<std::string>& completed() const { return completed_; }
    std::size_t count() const { return completed_.size(); }
    void clear() { completed_.clear(); }

    // Runs `start` (a load, a navigation, a step in the history), then the event loop until
    // one more document completed; false when none did within `bound`.
    bool load(const std::function<void()>& start, std::chrono::milliseconds bound = std::chrono::seconds(15))
    {
        const std::size_t before = completed_.size();
        start();
        return runUntil([&] { return completed_.size() > before; }, bound);
    }

    // Goes to `address` and waits for its document, as load() does.
    bool navigate(const std::string& address, std::chrono::milliseconds bound = std::chrono::seconds(15))
    {
        return load([&] { browser_.navigate(address); }, bound);
    }

private:
    browser::WebBrowser& browser_;
    QMetaObject::Connection connection_;
    std::vector<std::string> completed_;
};

} // namespace quellix::test
