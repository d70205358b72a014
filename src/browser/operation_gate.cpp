// SPDX-License-Identifier: GPL-3.0-or-later
#include "browser/operation_gate.h"

namespace quellix::browser {

OperationGate::OperationGate(QObject* parent) : QObject(parent)
{
    runTimer_.setSingleShot(true);
    runTimer_.setInterval(0);
    connect(&runTimer_, &QTimer::timeout, this, &OperationGate::runWaiting);
}

OperationGate::Hold::Hold(OperationGate& gate) : gate_(gate)
{
    ++gate_.depth_;
}

OperationGate::Hold::~Hold()
{
    gate_.release();
}

void OperationGate::deliver(std::function<void()> event)
{
    if (!isHeld() && waiting_.empty()) {
        event();
        return;
    }
    // Keep the order: an event never overtakes one that is already waiting.
    waiting_.push_back(std::move(event));
    if (!isHeld())
        runTimer_.start();
}

void OperationGate::release()
{
    if (--depth_ == 0 && !waiting_.empty())
        runTimer_.start();
}

void OperationGate::runWaiting()
{
    // Each event may hold the gate itself; what it leaves waiting runs on a later turn.
    while (!isHeld() && !waiting_.empty()) {
        auto event = std::move(waiting_.front());
        waiting_.pop_front();
        event();
    }
}

} // namespace quellix::browser
