// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QTimer>

#include <deque>
#include <functional>

namespace quellix::browser {

// Keeps the program's work in one piece. An operation that waits for the browser engine runs
// a local event loop, so a page load or a timer tick could otherwise run in the middle of it;
// while any operation holds the gate, such events wait and run, in order, after it.
class OperationGate : public QObject {
    Q_OBJECT

public:
    class Hold {
    public:
        explicit Hold(OperationGate& gate);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        OperationGate& gate_;
    };

    explicit OperationGate(QObject* parent = nullptr);

    bool isHeld() const { return depth_ > 0; }

    // Runs `event` now when the gate is free; otherwise after the outermost hold ends, on a
    // timer turn of the event loop (never inside the operation that held the gate). A timer
    // turn, not a posted event: the engine answers a wait started from a posted event only
    // now and then, and waiting events often start browser operations.
    void deliver(std::function<void()> event);

private:
    void release();
    void runWaiting();

    int depth_ = 0;
    QTimer runTimer_;
    std::deque<std::function<void()>> waiting_;
};

} // namespace quellix::browser
