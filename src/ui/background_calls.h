// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMetaObject>
#include <QObject>

#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>

namespace quellix::ui {

// Work the window must not wait for (a sign-in in the browser, a guess that asks the
// network), each call on a thread of its own; what it hands back comes to this object's
// thread, unless dropAll() or the object's end came first. Nothing here waits for a call:
// one that is dropped ends on its own (its work is bounded by its own limits or its cancel),
// and what it hands over then goes nowhere. Made and used on the window's thread.
class BackgroundCalls : public QObject {
public:
    // Runs `call` on the window's thread, unless the calls were dropped meanwhile; usable
    // from any thread.
    using ToWindow = std::function<void(std::function<void()> call)>;

    explicit BackgroundCalls(QObject* parent = nullptr) : QObject(parent), link_(std::make_shared<Link>(this)) {}
    ~BackgroundCalls() override { dropAll(); }
    BackgroundCalls(const BackgroundCalls&) = delete;
    BackgroundCalls& operator=(const BackgroundCalls&) = delete;

    // Runs `work(toWindow)` on a thread of its own, then `done(result)` on the window's
    // thread. `work` must not throw, and holds (by value) all it uses: it may outlive this
    // object.
    template <typename Work, typename Done>
    void start(Work work, Done done)
    {
        std::thread([link = link_, work = std::move(work), done = std::move(done)]() mutable {
            const ToWindow toWindow = [link](std::function<void()> call) { Link::post(link, std::move(call)); };
            auto result = std::make_shared<std::invoke_result_t<Work&, const ToWindow&>>(work(toWindow));
            Link::post(link, [done = std::move(done), result]() mutable { done(std::move(*result)); });
        }).detach();
    }

    // What the calls under way hand over from now on goes nowhere; later calls hand theirs
    // over again.
    void dropAll()
    {
        link_->drop();
        link_ = std::make_shared<Link>(this);
    }

private:
    // What the calls of one generation hand their results through. The receiver is cleared,
    // under the lock, before it can go, so a post never reaches an object that is gone; a
    // call posted before the drop and delivered after it finds the receiver cleared and does
    // nothing.
    class Link {
    public:
        explicit Link(QObject* receiver) : receiver_(receiver) {}

        static void post(const std::shared_ptr<Link>& link, std::function<void()> call)
        {
            const std::lock_guard lock(link->mutex_);
            if (link->receiver_ == nullptr)
                return;
            QMetaObject::invokeMethod(
                link->receiver_,
                [link, call = std::move(call)] {
                    if (!link->dropped())
                        call();
                },
                Qt::QueuedConnection);
        }

        void drop()
        {
            const std::lock_guard lock(mutex_);
            receiver_ = nullptr;
        }

        bool dropped()
        {
            const std::lock_guard lock(mutex_);
            return receiver_ == nullptr;
        }

    private:
        std::mutex mutex_;
        QObject* receiver_;
    };

    std::shared_ptr<Link> link_;
};

} // namespace quellix::ui
