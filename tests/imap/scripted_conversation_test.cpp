// SPDX-License-Identifier: GPL-3.0-or-later
// The scripted conversation holds the client to its script: what a session sends that the
// script does not hold, and a script the session stops short of, fail the test, naming the
// place; and what a line's holes matched is kept.
#include "imap/imap_session.h"

#include "support/scripted_conversation.h"
#include "support/scripted_session_options.h"
#include "support/session_failure.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace quellix::imap {
namespace {

using test::ScriptedConversation;

// Opens a session with `script` and logs out again; how the session fails is of no matter here.
void openWith(const std::string& script)
{
    ScriptedConversation server(script);
    try {
        ImapSession session(test::scriptedSessionOptions(server.port()));
    } catch (const ImapError&) {
    }
}

TEST(ScriptedConversation, WhatTheClientDoesNotPlayAsWrittenFailsTheTestNamingThePlace)
{
    struct Case {
        const char* what;
        std::string script;
        std::string told;
    };
    const Case cases[] = {
        {"another command than the script's", "C: <tag> AUTHENTICATE PLAIN\nS: <tag> OK\n",
         "the client sent \"1 LOGIN tester secret\" where script line 1 expects \"<tag> AUTHENTICATE PLAIN\""},
        {"a command after the script's end", "C: <tag> LOGIN tester secret\nS: <tag> OK logged in\n",
         "the client sent \"2 CAPABILITY\" after the script's end"},
        {"a script the client stops short of",
         "C: <tag> LOGIN tester secret\nS: <tag> NO refused\nC: <tag> CAPABILITY\nS: <tag> OK\n",
         "the conversation ended before script line 3 (\"<tag> CAPABILITY\")"},
        {"a connection the client never opened after the script dropped the first",
         "S: * OK ready\nclose\nS: * OK ready again\n", "the conversation ended before script line 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NONFATAL_FAILURE(openWith(c.script), c.told);
    }
}

TEST(ScriptedConversation, AScriptThatIsNoScriptIsRefusedAtOnce)
{
    EXPECT_THROW(ScriptedConversation("C: <tag> NOOP\nwait a little\n"), std::invalid_argument);
}

TEST(ScriptedConversation, HolesKeepWhatTheyMatchedForTheLinesThatFollow)
{
    ScriptedConversation server("C: <tag> LOGIN <user> <password>\n"
                                "S: <tag> NO [AUTHENTICATIONFAILED] no <user> here\n");
    const ImapError error = test::sessionFailureOf(test::scriptedSessionOptions(server.port()));
    EXPECT_EQ(error.failure(), ImapFailure::Login) << error.what();
    EXPECT_NE(std::string(error.what()).find("no tester here"), std::string::npos) << error.what();
    EXPECT_EQ(server.captured("user"), "tester");
    EXPECT_EQ(server.captured("password"), "secret");
    EXPECT_EQ(server.captured("tag"), "1");
}

} // namespace
} // namespace quellix::imap
