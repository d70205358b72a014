// SPDX-License-Identifier: GPL-3.0-or-later
#include "mail/connection_breaker.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <future>

namespace quellix::mail {
namespace {

using namespace std::chrono_literals;

// Two connected sockets, closed with the object.
struct SocketPair {
    SocketPair()
    {
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends.data()) != 0)
            throw std::runtime_error("socketpair failed");
    }
    ~SocketPair()
    {
        ::close(ends[0]);
        ::close(ends[1]);
    }
    std::array<int, 2> ends{};
};

// A read on `socket` in another thread, as the worker waits for its server.
std::future<ssize_t> blockedRead(int socket)
{
    return std::async(std::launch::async, [socket] {
        char byte = 0;
        return ::recv(socket, &byte, 1, 0);
    });
}

TEST(ConnectionBreakerTest, BreakingOffEndsAReadThatWaitsForTheServer)
{
    SocketPair pair;
    ConnectionBreaker breaker;
    breaker.setSocket(pair.ends[0]);
    std::future<ssize_t> read = blockedRead(pair.ends[0]);
    ASSERT_EQ(read.wait_for(200ms), std::future_status::timeout) << "the read did not wait";

    breaker.breakOff();
    const bool ended = read.wait_for(10s) == std::future_status::ready;
    ::shutdown(pair.ends[1], SHUT_RDWR); // frees a read the break left waiting
    EXPECT_TRUE(ended);
    EXPECT_TRUE(breaker.brokenOff());
}

TEST(ConnectionBreakerTest, ASocketSetAfterTheBreakIsShutAtOnceAndOneLetGoIsLeftAlone)
{
    SocketPair later;
    SocketPair letGo;
    ConnectionBreaker breaker;
    breaker.setSocket(letGo.ends[0]);
    breaker.setSocket(-1); // its session closed: the number may belong to another file now
    breaker.breakOff();
    // The socket let go still carries data.
    ASSERT_EQ(::send(letGo.ends[1], "x", 1, 0), 1);
    char byte = 0;
    EXPECT_EQ(::recv(letGo.ends[0], &byte, 1, 0), 1);

    // A session that connected while the break came is shut as soon as its socket is known.
    breaker.setSocket(later.ends[0]);
    std::future<ssize_t> read = blockedRead(later.ends[0]);
    const bool ended = read.wait_for(10s) == std::future_status::ready;
    ::shutdown(later.ends[1], SHUT_RDWR);
    EXPECT_TRUE(ended);
}

} // namespace
} // namespace quellix::mail
