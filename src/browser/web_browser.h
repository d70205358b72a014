// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "browser/browser_host.h"
#include "browser/operation_gate.h"

#include <QJsonObject>
#include <QString>
#include <QTimer>
#include <QVariantMap>
#include <QWebEngineView>

#include <chrono>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>

class QJsonObject;
class QWebEngineLoadingInfo;
class QWebEngineProfile;

namespace quellix::browser {

// The main window's browser, `mWB`: a web view that answers the program's browser operations.
//
// Operations that need the page's answer (reading, clicking, ticking) hold
// the operation gate and wait in a local event loop that takes no user input, for at most
// answerBound(); past it they throw BrowserError. A page load that completes meanwhile is
// reported after the operation, never inside it.
//
// A document counts as loaded once a top-level load has finished with one (the engine's own
// empty start document does not count, nor a load that was stopped before it showed
// anything). loadDocumentFromFile does not wait for its document; instead, until that
// document is showing, documentText and documentUrl wait for it (within the bound), so they
// never answer from the page it replaces.
class WebBrowser : public QWebEngineView, public BrowserHost {
    Q_OBJECT

public:
    // With a `profile`, pages keep what it keeps (the webmail's sign-in between runs);
    // without, the engine's default profile, which keeps nothing on disk.
    explicit WebBrowser(OperationGate& gate, QWebEngineProfile* profile = nullptr, QWidget* parent = nullptr);

    std::string documentText() override;
    std::string documentUrl() override;
    PageSnapshot snapshot() override;
    LayoutPageRead readThroughLayouts(std::span<const mailpage::SiteLayout> layouts) override;
    bool clickElementById(std::string_view id) override;
    bool clickFirstMatch(std::string_view selector) override;
    checking::RowSelectReport selectRowsAndPress(const mailpage::SiteLayout& layout,
                                                 std::span<const checking::RowSelectRequest> requests) override;
    checking::TickReport tickAndPress(std::span<const checking::TickRequest> requests, std::string_view button,
                                      std::string_view messageIdPrefix) override;
    bool isBusy() const override { return busy_; }
    void navigate(std::string_view address) override;
    void loadDocumentFromFile(const std::string& path) override;
    void goBack() override;
    void goForward() override;
    void stop() override;

    // The layouts whose lists are watched: after each load, when one of them whose site
    // changes its list in place recognises the page, listSettled follows every change of the
    // list once it is ready again.
    void setWatchedLayouts(std::vector<mailpage::SiteLayout> layouts);

    std::chrono::milliseconds answerBound() const { return answerBound_; }
    void setAnswerBound(std::chrono::milliseconds bound) { answerBound_ = bound; }
    // How long, after a delete on a layout that names the notices of its outcome, the site
    // has to tell it; and how long a confirmation still shown from before may hold up the
    // next delete.
    std::chrono::milliseconds deleteOutcomeBound() const { return deleteOutcomeBound_; }
    void setDeleteOutcomeBound(std::chrono::milliseconds bound) { deleteOutcomeBound_ = bound; }

signals:
    // A top-level document finished loading (frames are not reported); emitted through the
    // operation gate, so never in the middle of an operation.
    void documentComplete(const QString& url);
    // The list of a watched layout's inbox is ready after a change (its first filling after a
    // load included); emitted through the operation gate, like documentComplete.
    void listSettled(const QString& url);

private:
    struct PageAnswer {
        bool html = false;
        QString url;
        QString text;
    };

    void onLoadingChanged(const QWebEngineLoadingInfo& info);
    void reportCompletions();
    // Starts watching the list when a watched layout whose site changes it in place knows the
    // page, unless another load began since `generation`.
    void beginWatching(unsigned generation);
    void stopWatching();
    void onWatchTurn();
    void pollWatchedList();
    // Lets the engine run for `span` within the operation that holds the gate, taking no input.
    void pause(std::chrono::milliseconds span);
    void waitForFileDocument();
    PageAnswer readPage(const char* want);
    QVariant runInOwnWorld(const QString& script);
    // Runs the page script on `request` in the document shown, and gives its answer.
    QVariant callPage(const QJsonObject& request);
    // Within the operation that holds the gate: lets the page take away a confirmation of
    // `layout`'s site still shown from before, and waits for the site to tell the outcome of
    // the delete just pressed.
    void awaitNoConfirmation(const QJsonObject& layout);
    checking::DeleteOutcome awaitDeleteOutcome(const QJsonObject& layout);

    OperationGate& gate_;
    std::chrono::milliseconds answerBound_{10000};
    std::chrono::milliseconds deleteOutcomeBound_{10000};
    std::vector<mailpage::SiteLayout> watchedLayouts_;
    QString pageScript_;
    bool busy_ = false;
    bool hasDocument_ = false;
    // Set from loadDocumentFromFile until the engine shows that document (or the program
    // starts another load, which replaces it).
    bool fileDocumentPending_ = false;
    // Loads that completed and wait for their timer turn to be reported.
    std::deque<QString> completedAddresses_;
    QTimer completionTurn_;

    // The watching of the list shown: counts page loads, so that what an older page answers
    // is dropped; the request of the layout watched, kept for each look, while one is; the list's
    // change count that listSettled last reported (-1: none since the load).
    unsigned loadGeneration_ = 0;
    std::optional<QJsonObject> watchedRequest_;
    long long settledChanges_ = -1;
    bool pollQueued_ = false;
    QTimer watchTurn_;
};

} // namespace quellix::browser
