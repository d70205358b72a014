// SPDX-License-Identifier: GPL-3.0-or-later
// Reading one HTTP request within bounds, and the form fields the site reads.
#include "demo/http_message.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quellix::demo {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Pair;
using State = RequestReader::State;

TEST(RequestReader, ReadsARequestHoweverItsBytesArrive)
{
    const std::string request = "POST /delete?x=1 HTTP/1.1\r\n"
                                "Host: 127.0.0.1:8931\r\n"
                                "origin:  http://127.0.0.1:8931 \r\n"
                                "Content-Type: Application/X-WWW-Form-Urlencoded; charset=UTF-8\r\n"
                                "content-length:  11 \r\n"
                                "\r\n"
                                "mid=1&mid=2";
    // A second request on the same connection is not read.
    const std::string bytes = request + "GET /next HTTP/1.1\r\n\r\n";
    for (const std::size_t chunk : {bytes.size(), std::size_t{1}, std::size_t{7}}) {
        RequestReader reader;
        State state = State::Incomplete;
        for (std::size_t at = 0; at < bytes.size(); at += chunk) {
            ASSERT_EQ(state, at < request.size() ? State::Incomplete : State::Complete)
                << "at " << at << ", chunk " << chunk;
            state = reader.feed(std::string_view(bytes).substr(at, chunk));
        }
        ASSERT_EQ(state, State::Complete) << "chunk " << chunk;
        EXPECT_EQ(reader.request().method, "POST");
        EXPECT_EQ(reader.request().path, "/delete");
        EXPECT_EQ(reader.request().query, "x=1");
        EXPECT_EQ(reader.request().contentType, "application/x-www-form-urlencoded");
        EXPECT_EQ(reader.request().body, "mid=1&mid=2");
        EXPECT_EQ(reader.request().host, "127.0.0.1:8931");
        EXPECT_EQ(reader.request().origin, "http://127.0.0.1:8931");
    }
}

TEST(RequestReader, ReadsAGetWithoutBodyAndBareLineFeeds)
{
    RequestReader reader;
    EXPECT_EQ(reader.feed("GET / HTTP/1.0\nAccept: */*\n"), State::Incomplete);
    EXPECT_EQ(reader.feed("\n"), State::Complete);
    EXPECT_EQ(reader.request().path, "/");
    EXPECT_EQ(reader.request().query, "");
    EXPECT_EQ(reader.request().body, "");
    EXPECT_EQ(reader.request().host, std::nullopt);
    EXPECT_EQ(reader.request().origin, std::nullopt);
}

TEST(RequestReader, RefusesMalformedAndOversizedRequests)
{
    const std::string bigHeader = "X-Big: " + std::string(RequestReader::kMaxHeadBytes, 'a') + "\r\n";
    struct Case {
        const char* what;
        std::string bytes;
        int status;
    };
    const Case cases[] = {
        {"garbage", "garbage\r\n\r\n", 400},
        {"no version", "GET /inbox\r\n\r\n", 400},
        {"two blanks", "GET  /inbox HTTP/1.1\r\n\r\n", 400},
        {"target not a path", "GET http://x/inbox HTTP/1.1\r\n\r\n", 400},
        {"not HTTP", "GET /inbox FTP/1.0\r\n\r\n", 400},
        {"another HTTP version", "GET /inbox HTTP/2.0\r\n\r\n", 505},
        {"header without a colon", "GET / HTTP/1.1\r\nHost 127.0.0.1\r\n\r\n", 400},
        {"folded header line", "GET / HTTP/1.1\r\nA: b\r\n  c\r\n\r\n", 400},
        {"empty request line", "\r\n\r\n", 400},
        {"length not a number", "POST /delete HTTP/1.1\r\nContent-Length: 1x\r\n\r\n", 400},
        {"negative length", "POST /delete HTTP/1.1\r\nContent-Length: -1\r\n\r\n", 400},
        {"two lengths", "POST /d HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", 400},
        // Which of two would the site check?
        {"two hosts", "POST /d HTTP/1.1\r\nHost: 127.0.0.1:1\r\nhost: evil.example:1\r\n\r\n", 400},
        {"two origins", "POST /d HTTP/1.1\r\nOrigin: http://a\r\nOrigin: http://b\r\n\r\n", 400},
        {"chunked body", "POST /delete HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 501},
        {"body too large", "POST /delete HTTP/1.1\r\nContent-Length: 65537\r\n\r\n", 413},
        {"length beyond any bound", "POST /d HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n", 413},
        {"head too large, ended", "GET / HTTP/1.1\r\n" + bigHeader + "\r\n", 431},
        {"head too large, never ending", "GET / HTTP/1.1\r\n" + bigHeader, 431},
    };
    for (const Case& c : cases) {
        RequestReader reader;
        EXPECT_EQ(reader.feed(c.bytes), State::Failed) << c.what;
        EXPECT_EQ(reader.failureStatus(), c.status) << c.what;
        EXPECT_EQ(reader.feed("GET / HTTP/1.1\r\n\r\n"), State::Failed) << c.what << ": stays failed";
    }
}

TEST(RequestReader, WaitsForTheWholeBody)
{
    RequestReader reader;
    EXPECT_EQ(reader.feed("POST /delete HTTP/1.1\r\nContent-Length: 65536\r\n\r\n"), State::Incomplete);
    EXPECT_EQ(reader.feed(std::string(65535, 'a')), State::Incomplete);
    EXPECT_EQ(reader.feed("b"), State::Complete);
    EXPECT_EQ(reader.request().body.size(), 65536u);
}

TEST(SerializeResponse, WritesLengthAndClosesTheConnection)
{
    HttpResponse redirect;
    redirect.status = 303;
    redirect.location = "/inbox";
    EXPECT_EQ(serializeResponse(redirect), "HTTP/1.1 303 See Other\r\n"
                                           "Location: /inbox\r\n"
                                           "Content-Length: 0\r\n"
                                           "Cache-Control: no-store\r\n"
                                           "Connection: close\r\n\r\n");
    const std::string notFound = serializeResponse(errorResponse(404));
    EXPECT_TRUE(notFound.starts_with("HTTP/1.1 404 Not Found\r\n")) << notFound;
    EXPECT_THAT(notFound, HasSubstr("Content-Length: 14\r\n"));
    EXPECT_TRUE(notFound.ends_with("\r\n\r\n404 Not Found\n")) << notFound;
}

TEST(ParseForm, DecodesFieldsInOrder)
{
    EXPECT_THAT(*parseForm("mid=12&mid=3&&a+b=c%2Bd%26&flag"),
                ElementsAre(Pair("mid", "12"), Pair("mid", "3"), Pair("a b", "c+d&"), Pair("flag", "")));
    EXPECT_THAT(*parseForm(""), ElementsAre());
    for (const char* malformed : {"mid=%", "mid=%4", "mid=%zz", "%g1=2"})
        EXPECT_FALSE(parseForm(malformed).has_value()) << malformed;
}

} // namespace
} // namespace quellix::demo
