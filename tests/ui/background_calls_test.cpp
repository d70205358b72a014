// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/background_calls.h"

#include "support/event_loop.h"

#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <thread>

namespace quellix::ui {
namespace {

using namespace std::chrono_literals;

// Work that ends when the test lets it, bounded so a failing test does not hang.
struct Gate {
    std::promise<void> open;
    // Must stay declared after open, as members are initialised in that order. A promise gives out
    // its future only once, so it is taken here and shared.
    std::shared_future<void> opened = open.get_future().share();
    // The outcome of the wait is ignored: after 30 s the work goes on as if the gate had been
    // opened.
    void pass() const { opened.wait_for(30s); }
};

TEST(BackgroundCallsTest, WorkRunsOnAThreadOfItsOwnAndItsResultComesToTheWindowsThread)
{
    BackgroundCalls calls;
    std::optional<int> result;
    // Both flags start at the opposite of what is expected, so a callback that never sets them
    // fails the test.
    bool doneOnWindowThread = false;
    bool workOnWindowThread = true;
    calls.start(
        [&workOnWindowThread, window = QThread::currentThread()](const BackgroundCalls::ToWindow& post) {
            workOnWindowThread = QThread::currentThread() == window;
            post([] {});
            return 42;
        },
        [&](int value) {
            result = value;
            doneOnWindowThread = QThread::currentThread() == calls.thread();
        });
    ASSERT_TRUE(test::runUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, 42);
    EXPECT_TRUE(doneOnWindowThread);
    EXPECT_FALSE(workOnWindowThread);
}

TEST(BackgroundCallsTest, WhatADroppedCallHandsOverGoesNowhereAndLaterCallsStillArrive)
{
    BackgroundCalls calls;
    auto gate = std::make_shared<Gate>();
    int dropped = 0;
    int handedOver = 0;
    int postedAfterDrop = 0;
    calls.start(
        [gate, &postedAfterDrop](const BackgroundCalls::ToWindow& post) {
            gate->pass();
            post([&postedAfterDrop] { ++postedAfterDrop; });
            return 1;
        },
        [&dropped](int) { ++dropped; });
    // Posted before the drop, delivered after it: goes nowhere either.
    calls.start([](const BackgroundCalls::ToWindow&) { return 1; }, [&dropped](int) { ++dropped; });
    // Sleeping, unlike runFor, handles no events here: the ungated second call has time to finish,
    // but its result is still undelivered when dropAll runs.
    std::this_thread::sleep_for(200ms);
    calls.dropAll();
    // Opened only after the drop, so the first call's post and its result both come too late.
    gate->open.set_value();
    calls.start([](const BackgroundCalls::ToWindow&) { return 2; }, [&handedOver](int value) { handedOver = value; });
    ASSERT_TRUE(test::runUntil([&] { return handedOver != 0; }));
    // Gives stray deliveries time to show up before the counters are checked for zero.
    test::runFor(300ms);
    EXPECT_EQ(handedOver, 2);
    EXPECT_EQ(dropped, 0);
    EXPECT_EQ(postedAfterDrop, 0);
}

TEST(BackgroundCallsTest, GoingAwayDoesNotWaitForTheWorkWhichThenEndsOnItsOwn)
{
    auto gate = std::make_shared<Gate>();
    // Shared with the work, which outlives the BackgroundCalls object.
    auto ended = std::make_shared<std::promise<void>>();
    bool done = false;
    auto calls = std::make_unique<BackgroundCalls>();
    calls->start(
        [gate, ended](const BackgroundCalls::ToWindow& post) {
            gate->pass();
            post([] {});
            ended->set_value();
            return 0;
        },
        [&done](int) { done = true; });
    QElapsedTimer going;
    going.start();
    // The work is still held at the gate, so a destructor that waited for it would take up to 30
    // s, far over the 1000 ms allowed.
    calls.reset();
    EXPECT_LT(going.elapsed(), 1000);
    gate->open.set_value();
    // The promise is set after the post, so being ready also shows that posting to the destroyed
    // object returned.
    EXPECT_EQ(ended->get_future().wait_for(30s), std::future_status::ready);
    test::runFor(300ms);
    EXPECT_FALSE(done);
}

} // namespace
} // namespace quellix::ui
