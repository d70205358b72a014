// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

namespace quellix::test {

// Runs `call` and gives how long it took; a call still going after `limit` is a hang, which
// ends the test program, since a thread that spins cannot be stopped from outside.
inline std::chrono::steady_clock::duration boundedCall(std::chrono::seconds limit, const std::function<void()>& call)
{
    std::mutex mutex;
    std::condition_variable doneChanged;
    bool done = false;
    const auto start = std::chrono::steady_clock::now();
    std::thread worker([&] {
        call();
        const std::lock_guard lock(mutex);
        done = true;
        doneChanged.notify_one();
    });
    std::unique_lock lock(mutex);
    if (!doneChanged.wait_for(lock, limit, [&] { return done; })) {
        std::fprintf(stderr, "the call still runs after %lld s: it hangs\n", static_cast<long long>(limit.count()));
        std::_Exit(1);
    }
    lock.unlock();
    worker.join();
    return std::chrono::steady_clock::now() - start;
}

} // namespace quellix::test
