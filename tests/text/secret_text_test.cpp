// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/secret_text.h"

#include "support/process_mappings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace quellix::text {
namespace {

// The pages given back while it stands, each with whether nothing but NULs was left in them.
class ReleasedPages {
public:
    // Starts each watch with an empty list, because the list is static and still holds what an
    // earlier watch recorded.
    ReleasedPages()
    {
        released().clear();
        watchReleasedSecretPages([](const char* pages, std::size_t size) {
            // The bytes are examined here, during the call, because the pages may not be readable
            // once they are given back; only the address and the verdict are kept.
            released().push_back({pages, std::all_of(pages, pages + size, [](char c) { return c == '\0'; })});
        });
    }
    // Ends the recording but leaves the list as it is. Watches must not overlap: a second one
    // would clear the first one's list, and its end would stop the recording for both.
    ~ReleasedPages() { watchReleasedSecretPages(nullptr); }
    ReleasedPages(const ReleasedPages&) = delete;
    ReleasedPages& operator=(const ReleasedPages&) = delete;

    struct Release {
        // Kept for comparing addresses only; it must not be read through, as the pages are gone.
        const char* pages;
        bool wiped;
    };
    static std::vector<Release>& released()
    {
        static std::vector<Release> list;
        return list;
    }
};

TEST(SecretText, HoldsItsBytesEndedByANul)
{
    // A bare literal is read up to its first NUL, so only "pass" arrives; the std::string below
    // carries its length and brings all nine bytes.
    SecretText secret("pass\0word");
    EXPECT_EQ(secret.view(), "pass");
    const std::string withNul("pass\0word", 9);
    secret = withNul;
    EXPECT_EQ(secret.view(), withNul);
    EXPECT_EQ(secret.c_str()[9], '\0');
    secret.pop_back();
    EXPECT_EQ(secret.view(), withNul.substr(0, 8));
    EXPECT_EQ(secret.c_str()[8], '\0');
    secret.clear();
    EXPECT_TRUE(secret.empty());
    EXPECT_STREQ(SecretText().c_str(), "");

    // Byte by byte past a page.
    const std::size_t pageSize = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    std::string expected;
    for (std::size_t n = 0; n < pageSize + 10; ++n) {
        expected += static_cast<char>('a' + n % 26);
        secret.push_back(expected.back());
    }
    EXPECT_EQ(secret.view(), expected);
    EXPECT_EQ(secret.c_str()[expected.size()], '\0');
}

TEST(SecretText, CopiesAreEqualSecretsOfTheirOwn)
{
    const SecretText original("hunter2");
    SecretText copy = original;
    EXPECT_EQ(copy, original);
    // Different addresses show that the copy has its own bytes, so the push_back below cannot
    // reach the original.
    EXPECT_NE(copy.c_str(), original.c_str());
    copy.push_back('!');
    EXPECT_FALSE(copy == original);
    EXPECT_EQ(original.view(), "hunter2");

    SecretText moved = std::move(copy);
    EXPECT_EQ(moved.view(), "hunter2!");
    EXPECT_TRUE(copy.empty()); // NOLINT(bugprone-use-after-move): a moved-from secret is empty
    moved = original;
    EXPECT_EQ(moved, original);
}

TEST(SecretText, ItsPagesAreLeftOutOfCoreDumps)
{
    SecretText secret("hunter2");
    const auto mappings = test::processMappings();
    const test::ProcessMapping* mapping = test::mappingHolding(mappings, secret.c_str());
    ASSERT_NE(mapping, nullptr);
    EXPECT_TRUE(mapping->dontDump);
    // Nor is it on the heap, where the allocator would hand its bytes on unwiped.
    EXPECT_NE(mapping->name, "[heap]");
    // Grows the text to 5007 bytes, more than a 4096-byte page holds, so that pages taken later
    // are checked too.
    for (std::size_t n = 0; n < 5000; ++n)
        secret.push_back('x');
    // The mappings are read again, since growing may have moved the text to pages the first list
    // does not know.
    const auto grown = test::processMappings();
    mapping = test::mappingHolding(grown, secret.c_str());
    ASSERT_NE(mapping, nullptr);
    EXPECT_TRUE(mapping->dontDump);
}

TEST(SecretText, EveryWayItsPagesGoBackWipesThemFirst)
{
    const std::size_t pageSize = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    struct Case {
        const char* what;
        std::function<void(SecretText&)> release;
    };
    const Case cases[] = {
        {"clear", [](SecretText& secret) { secret.clear(); }},
        {"another value", [](SecretText& secret) { secret = "other"; }},
        {"another secret", [](SecretText& secret) { secret = SecretText("other"); }},
        {"growing past its page",
         [pageSize](SecretText& secret) {
             // With the seven bytes of "hunter2" already held, a page's worth more must overflow
             // the first page.
             for (std::size_t n = 0; n < pageSize; ++n)
                 secret.push_back('x');
         }},
    };
    for (const Case& c : cases) {
        // Declared before the secret and so destroyed after it: the secret's own end is still
        // recorded here, after the checks, and the next watch clears it away.
        const ReleasedPages watch;
        SecretText secret("hunter2");
        // Taken before the release, as c_str() may point elsewhere afterwards.
        const char* pages = secret.c_str();
        c.release(secret);
        auto& released = ReleasedPages::released();
        // Exactly one release is expected, so the temporary in "another secret" may add none of
        // its own. The assertion also guards the [0] below.
        ASSERT_EQ(released.size(), 1u) << c.what;
        EXPECT_EQ(released[0].pages, pages) << c.what;
        EXPECT_TRUE(released[0].wiped) << c.what;
    }
    // The last way is the destructor: the inner block ends the secret while the watch still
    // stands, so its release is on the list when it is checked.
    const ReleasedPages watch;
    {
        const SecretText secret("hunter2");
    }
    ASSERT_EQ(ReleasedPages::released().size(), 1u);
    EXPECT_TRUE(ReleasedPages::released()[0].wiped);
}

} // namespace
} // namespace quellix::text
