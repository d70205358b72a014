// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's sandbox: off only for root, where the engine cannot start with it, and on for
// every other user whatever the inherited environment asks for.
#include "browser/engine_environment.h"

#include "support/child_process.h"
#include "support/scoped_environment.h"
#include "support/user_nobody.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <unistd.h>

namespace quellix::browser {
namespace {

constexpr uid_t kRoot = 0;
constexpr uid_t kOrdinaryUser = 1000;

struct SandboxCase {
    const char* what;
    uid_t user;
    EngineEnvironment inherited;
    EngineEnvironment expected;
};

std::string shown(const std::optional<std::string>& value)
{
    return value ? "\"" + *value + "\"" : std::string("(not set)");
}

const SandboxCase kSandboxCases[] = {
    // Root: the sandbox goes off and the switches stay as they were.
    {"root, nothing inherited", kRoot, {}, {"1", std::nullopt}},
    {"root keeps its switches", kRoot, {"0", "--no-sandbox --lang=fr"}, {"1", "--no-sandbox --lang=fr"}},
    // Any other user: the sandbox is on.
    {"user, nothing inherited", kOrdinaryUser, {}, {std::nullopt, ""}},
    {"user asking for no sandbox", kOrdinaryUser, {"1", std::nullopt}, {std::nullopt, ""}},
    // The engine turns the sandbox off for any value at all, so no value may stay.
    {"user with the variable set to 0", kOrdinaryUser, {"0", "--lang=fr"}, {std::nullopt, "--lang=fr"}},
    {"user with the variable set empty", kOrdinaryUser, {"", std::nullopt}, {std::nullopt, ""}},
    {"only --no-sandbox", kOrdinaryUser, {std::nullopt, "--no-sandbox"}, {std::nullopt, ""}},
    {"--no-sandbox among others",
     kOrdinaryUser,
     {std::nullopt, "--lang=fr --no-sandbox --disable-gpu"},
     {std::nullopt, "--lang=fr --disable-gpu"}},
    {"one dash, a value, capitals",
     kOrdinaryUser,
     {std::nullopt, "-no-sandbox --no-sandbox=1 --NO-SANDBOX --lang=fr"},
     {std::nullopt, "--lang=fr"}},
    {"quoted as the engine reads quotes",
     kOrdinaryUser,
     {std::nullopt, "\"--no-sandbox\" --no-\"sandbox\" --lang=fr"},
     {std::nullopt, "--lang=fr"}},
    {"every switch that leaves pages unsandboxed",
     kOrdinaryUser,
     {std::nullopt, "--single-process --no-zygote --disable-seccomp-filter-sandbox "
                    "--disable-namespace-sandbox --disable-gpu-sandbox --no-zygote-sandbox"},
     {std::nullopt, ""}},
    {"a kept switch with a blank stays one switch",
     kOrdinaryUser,
     {std::nullopt, "--user-agent=\"Quellix Test\" --no-sandbox"},
     {std::nullopt, "\"--user-agent=Quellix Test\""}},
    {"look-alikes and other switches are kept as written",
     kOrdinaryUser,
     {std::nullopt, "  --no-sandboxing --sandbox  --disable-setuid-sandbox no-sandbox "},
     {std::nullopt, "  --no-sandboxing --sandbox  --disable-setuid-sandbox no-sandbox "}},
};

TEST(EngineEnvironment, SandboxIsOffOnlyForRoot)
{
    for (const SandboxCase& c : kSandboxCases) {
        SCOPED_TRACE(c.what);
        const EngineEnvironment got = engineEnvironmentFor(c.user, c.inherited);
        EXPECT_EQ(shown(got.disableSandbox), shown(c.expected.disableSandbox));
        EXPECT_EQ(shown(got.chromiumFlags), shown(c.expected.chromiumFlags));
    }
}

// What prepareEngineEnvironment leaves in the environment of a process that inherited a
// sandbox switched off both ways, run by this test's user or, when that is root, by nobody.
std::string preparedEnvironment(bool asNobody)
{
    return test::reportFromChild([asNobody] {
        if (asNobody) {
            if (const std::string why = test::becomeUserNobody(); !why.empty())
                return why;
        }
        const test::ScopedEnvironment disable("QTWEBENGINE_DISABLE_SANDBOX", "1");
        const test::ScopedEnvironment flags("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --lang=fr");
        prepareEngineEnvironment();
        const auto value = [](const char* name) {
            const char* text = std::getenv(name);
            return text != nullptr ? std::optional<std::string>(text) : std::nullopt;
        };
        return "disable " + shown(value("QTWEBENGINE_DISABLE_SANDBOX")) + ", flags " +
               shown(value("QTWEBENGINE_CHROMIUM_FLAGS"));
    });
}

TEST(EngineEnvironment, ProcessEnvironmentOfRootAndOfAnOrdinaryUser)
{
    const std::string sandboxOn = "disable (not set), flags \"--lang=fr\"";
    if (::geteuid() == kRoot) {
        EXPECT_EQ(preparedEnvironment(false), "disable \"1\", flags \"--no-sandbox --lang=fr\"");
        EXPECT_EQ(preparedEnvironment(true), sandboxOn);
    } else {
        EXPECT_EQ(preparedEnvironment(false), sandboxOn);
    }
}

} // namespace
} // namespace quellix::browser
