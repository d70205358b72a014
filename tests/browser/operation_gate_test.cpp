// SPDX-License-Identifier: GPL-3.0-or-later
#include "browser/operation_gate.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

#include <string>

namespace quellix::browser {
namespace {

void runPendingEvents()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

TEST(OperationGate, EventsWaitForTheOperationAndKeepTheirOrder)
{
    OperationGate gate;
    std::string trace;
    gate.deliver([&] { trace += "a"; }); // free gate: at once
    EXPECT_EQ(trace, "a");
    {
        OperationGate::Hold hold(gate);
        gate.deliver([&] { trace += "b"; });
        {
            OperationGate::Hold inner(gate); // an operation inside an operation
            gate.deliver([&] { trace += "c"; });
        }
        // A local event loop, as a browser call runs while it waits: nothing may run yet.
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
        trace += "|";
    }
    EXPECT_EQ(trace, "a|");              // not even in the release itself
    gate.deliver([&] { trace += "d"; }); // must not overtake b and c
    runPendingEvents();
    EXPECT_EQ(trace, "a|bcd");
}

TEST(OperationGate, AnEventThatHoldsTheGateDefersTheRest)
{
    OperationGate gate;
    std::string trace;
    {
        OperationGate::Hold hold(gate);
        gate.deliver([&] {
            OperationGate::Hold second(gate);
            trace += "1";
            gate.deliver([&] { trace += "3"; });
            trace += "2";
        });
        gate.deliver([&] { trace += "4"; });
    }
    runPendingEvents();
    EXPECT_EQ(trace, "1243");
}

} // namespace
} // namespace quellix::browser
