#include "browser/operation_gate.h"

#include <QTimer>

namespace quellix::browser {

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
    if (!isHeld() && !runScheduled_) {
        runScheduled_ = true;
        QTimer::singleShot(0, this, &OperationGate::runWaiting);
    }
}

void OperationGate::release()
{
    if (--depth_ == 0 && !waiting_.empty() && !runScheduled_) {
        runScheduled_ = true;
        QTimer::singleShot(0, this, &OperationGate::runWaiting);
    }
}

void OperationGate::runWaiting()
{
    runScheduled_ = false;
    // Each event may hold the gate itself; what it leaves waiting runs on a later turn.
    while (!isHeld() && !waiting_.empty()) {
        auto event = std::move(waiting_.front());
        waiting_.pop_front();
        event();
    }
}

} // namespace quellix::browser
