// SPDX-License-Identifier: GPL-3.0-or-later
#include "checking/classification.h"

#include "checking/match_entry.h"
#include "checking/random_draw.h"
#include "text/ascii_case.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

namespace quellix::checking {
namespace {

using namespace std::string_view_literals;

// A rule that matches wherever its text occurs within the title or sender.
RuleEntry contains(std::string text)
{
    return RuleEntry{std::move(text), false};
}

// A rule that matches only when its text is the entire title or sender, apart from case.
RuleEntry whole(std::string text)
{
    return RuleEntry{std::move(text), true};
}

// The expected verdict for a message condemned by a rule. The rule text is compared byte for byte,
// including the space it begins with.
Classification spam(std::string ruleText)
{
    return Classification{true, std::move(ruleText)};
}

// The counterpart for a message that a rule saves. It differs from an unknown message, which has
// no rule text.
Classification notSpam(std::string ruleText)
{
    return Classification{false, std::move(ruleText)};
}

// Joins both fields into one string, so that a failed comparison prints the verdict together with
// the rule. A default Classification shows empty brackets, which sets it apart from a not-spam
// verdict that names a rule.
std::string describe(const Classification& c)
{
    return std::string(c.isSpam ? "spam" : "not spam") + " [" + c.ruleText + "]";
}

// The four lists by name, for tables; those a case leaves out are empty.
struct Lists {
    // The default values let a case name just the lists it fills. Designated initialisers must
    // follow the order of these members, so moving one breaks the cases that use it.
    RuleList spam{};
    RuleList notSpam{};
    RuleList friends{};
    RuleList notFriends{};

    // The lists are passed by position and all have the same type. Two of them swapped would still
    // compile and would quietly test the wrong stages.
    RuleLists toRuleLists() const { return RuleLists{spam, notSpam, friends, notFriends}; }
};

// The title and sender most cases use.
constexpr std::string_view kTitle = "buy cheap pills now";
// Written in mixed case so that rules such as "alice smith" match only if the sender is compared
// without regard to case.
constexpr std::string_view kSender = "ALICE Smith";

// Runs each case in both modes, as they may name different rules. The mode has no say in which
// stage decides: it settles which entry within a stage gives its name, and so the two expectations
// differ only where a stage has a further match behind a partial one.
TEST(ClassifyMessage, FollowsTheStagesAndNamesTheDecidingRule)
{
    struct Case {
        const char* what;
        Lists lists;
        std::string_view title;
        std::string_view sender;
        Classification onPageLoad; // partial matches end their stage
        Classification onRun;      // a later match in the stage replaces a partial one
    };
    // Take the spam list cheap, zzz, whole "cheap", qqq, pills. On page load the first entry ends
    // the stage and is named. On run the search goes on: zzz and qqq are not in the title, the
    // whole-text "cheap" is not the full title, and "pills" replaces the first name. A whole-text
    // match ends the stage in both modes, so an entry behind it cannot replace it. An empty
    // contains-rule matches a sender that has text, but not an empty title.
    const Case cases[] = {
        {"four empty lists leave the message unknown", {}, kTitle, kSender, {}, {}},
        {"rules that match nothing leave it unknown",
         {.spam = {contains("offer"), whole("cheap")},
          .notSpam = {contains("invoice")},
          .friends = {whole("alice")},
          .notFriends = {contains("bulk")}},
         kTitle,
         kSender,
         {},
         {}},

        // The RuleText forms: a whole-text rule is named as stored; a contains-rule is
        // lower-cased on the title lists and named as stored on the sender lists.
        {"spam title, whole text, named as stored",
         {.spam = {whole("Buy CHEAP Pills Now")}},
         kTitle,
         kSender,
         spam(" Rule: spam_list=Buy CHEAP Pills Now perfect match"),
         spam(" Rule: spam_list=Buy CHEAP Pills Now perfect match")},
        {"spam title, contained, named in lower case",
         {.spam = {contains("CHEAP Pills")}},
         kTitle,
         kSender,
         spam(" Rule: spam_list=cheap pills partial match"),
         spam(" Rule: spam_list=cheap pills partial match")},
        {"not-spam title, whole text, named as stored",
         {.notSpam = {whole("Buy Cheap Pills Now")}},
         kTitle,
         kSender,
         notSpam(" Rule: not_spam_list=Buy Cheap Pills Now perfect match"),
         notSpam(" Rule: not_spam_list=Buy Cheap Pills Now perfect match")},
        {"not-spam title, contained, named in lower case",
         {.notSpam = {contains("NOW")}},
         kTitle,
         kSender,
         notSpam(" Rule: not_spam_list=now partial match"),
         notSpam(" Rule: not_spam_list=now partial match")},
        {"friend sender, whole text, named as stored",
         {.friends = {whole("Alice SMITH")}},
         kTitle,
         kSender,
         notSpam(" Rule: Friends_list=Alice SMITH perfect match"),
         notSpam(" Rule: Friends_list=Alice SMITH perfect match")},
        {"friend sender, contained, named as stored",
         {.friends = {contains("Alice")}},
         kTitle,
         kSender,
         notSpam(" Rule: Friends_list=Alice partial match"),
         notSpam(" Rule: Friends_list=Alice partial match")},
        {"not-friend sender, whole text, named as stored",
         {.notFriends = {whole("alice smith")}},
         kTitle,
         kSender,
         spam(" Rule: Not_Friend_list=alice smith perfect match"),
         spam(" Rule: Not_Friend_list=alice smith perfect match")},
        {"not-friend sender, contained, named as stored",
         {.notFriends = {contains("SMith")}},
         kTitle,
         kSender,
         spam(" Rule: Not_Friend_list=SMith partial match"),
         spam(" Rule: Not_Friend_list=SMith partial match")},
        {"a title rule is not tried on the sender",
         {.spam = {contains("alice")}, .notSpam = {contains("smith")}},
         kTitle,
         kSender,
         {},
         {}},
        {"a sender rule is not tried on the title",
         {.friends = {contains("cheap")}, .notFriends = {contains("pills")}},
         kTitle,
         kSender,
         {},
         {}},

        // The last stage with a match decides.
        {"a not-spam title saves a spam title",
         {.spam = {contains("cheap")}, .notSpam = {contains("pills")}},
         kTitle,
         kSender,
         notSpam(" Rule: not_spam_list=pills partial match"),
         notSpam(" Rule: not_spam_list=pills partial match")},
        {"a friend sender saves a spam title",
         {.spam = {whole("buy cheap pills now")}, .friends = {contains("alice")}},
         kTitle,
         kSender,
         notSpam(" Rule: Friends_list=alice partial match"),
         notSpam(" Rule: Friends_list=alice partial match")},
        {"a not-friend sender condemns despite not-spam title and friend sender",
         {.notSpam = {contains("cheap")}, .friends = {whole("alice smith")}, .notFriends = {contains("smith")}},
         kTitle,
         kSender,
         spam(" Rule: Not_Friend_list=smith partial match"),
         spam(" Rule: Not_Friend_list=smith partial match")},
        {"the not-friend stage runs after a spam title and names its own rule",
         {.spam = {whole("buy cheap pills now")}, .notFriends = {contains("alice")}},
         kTitle,
         kSender,
         spam(" Rule: Not_Friend_list=alice partial match"),
         spam(" Rule: Not_Friend_list=alice partial match")},
        {"only the third not-spam entry matches",
         {.spam = {contains("offer")},
          .notSpam = {contains("invoice"), whole("cheap"), contains("pills"), contains("x")},
          .friends = {contains("bob")},
          .notFriends = {contains("carol")}},
         kTitle,
         kSender,
         notSpam(" Rule: not_spam_list=pills partial match"),
         notSpam(" Rule: not_spam_list=pills partial match")},

        // Within one stage.
        {"first and fifth entries contained",
         {.spam = {contains("cheap"), contains("zzz"), whole("cheap"), contains("qqq"), contains("pills")}},
         kTitle,
         kSender,
         spam(" Rule: spam_list=cheap partial match"),
         spam(" Rule: spam_list=pills partial match")},
        {"first contained, third whole text; the fourth is not tried",
         {.spam = {contains("cheap"), contains("zzz"), whole("buy cheap pills now"), contains("pills")}},
         kTitle,
         kSender,
         spam(" Rule: spam_list=cheap partial match"),
         spam(" Rule: spam_list=buy cheap pills now perfect match")},
        {"a whole-text match ends the stage on the sender lists too",
         {.friends = {whole("alice smith"), contains("alice")}},
         kTitle,
         kSender,
         notSpam(" Rule: Friends_list=alice smith perfect match"),
         notSpam(" Rule: Friends_list=alice smith perfect match")},

        // Empty texts and empty rules.
        {"an empty title matches only an empty whole-text rule",
         {.spam = {contains(""), contains("x"), whole("")}},
         "",
         kSender,
         spam(" Rule: spam_list= perfect match"),
         spam(" Rule: spam_list= perfect match")},
        {"an empty contains-rule matches any sender",
         {.notFriends = {contains(""), contains("smith")}},
         kTitle,
         kSender,
         spam(" Rule: Not_Friend_list= partial match"),
         spam(" Rule: Not_Friend_list=smith partial match")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RuleLists lists = c.lists.toRuleLists();
        const Classification onPageLoad = classifyMessage(lists, c.title, c.sender, PartialMatch::EndsStage);
        const Classification onRun = classifyMessage(lists, c.title, c.sender, PartialMatch::GivesWayToLater);
        EXPECT_EQ(describe(onPageLoad), describe(c.onPageLoad));
        EXPECT_EQ(describe(onRun), describe(c.onRun));
        // Whether any rule matches is the same in both modes, so comparing with the page-load
        // verdict is enough.
        EXPECT_EQ(matchesAnyRule(lists, c.title, c.sender), !c.onPageLoad.isUnknown());
    }
}

// ---- The matcher against a plain reading of the rules, on random lists and messages ----

constexpr std::array<std::string_view, 4> kPrefixes{
    " Rule: spam_list=", " Rule: not_spam_list=", " Rule: Friends_list=", " Rule: Not_Friend_list="};

// Walks the lists entry by entry and serves as the yardstick for RuleMatcher. It relies on
// matchEntry and matchSenderEntry for the single comparison, so the random tests check the order
// of stages, the choice of the entry and the naming; what one sender entry matches is pinned down
// by the table in the SenderRules test.
Classification referenceClassify(const RuleLists& lists, std::string_view title, std::string_view sender,
                                 PartialMatch partialMatch, std::string_view senderAddress = {})
{
    Classification result;
    // The index ties three things together: the list in kAllRuleLists, its prefix in kPrefixes and
    // the two flags below. Their order has to be spam titles, not-spam titles, friends,
    // not-friends. A match in a later stage overwrites the result of an earlier one, which is how
    // the last stage with a match decides.
    for (std::size_t s = 0; s < kAllRuleLists.size(); ++s) {
        const bool onTitle = s < 2;
        // The first and the last list condemn a message; the two in the middle save it.
        const bool decidesSpam = s == 0 || s == 3;
        for (const RuleEntry& entry : lists[kAllRuleLists[s]]) {
            const MatchKind kind = onTitle ? matchEntry(title, entry) : matchSenderEntry(sender, senderAddress, entry);
            if (kind == MatchKind::None)
                continue;
            result.isSpam = decidesSpam;
            // The break leaves this list only. The later stages still run and may overturn the
            // verdict.
            if (kind == MatchKind::Perfect) {
                result.ruleText = std::string(kPrefixes[s]) + entry.text + " perfect match";
                break;
            }
            // A contains-rule from a title list is named in lower case, while one from a sender
            // list keeps the case in which it was stored.
            const std::string name = onTitle ? text::lowerAscii(entry.text) : entry.text;
            result.ruleText = std::string(kPrefixes[s]) + name + " partial match";
            // Without this break the loop goes on, and a later match in the same list writes its
            // own name over this one.
            if (partialMatch == PartialMatch::EndsStage)
                break;
        }
    }
    return result;
}

// Draws titles, senders, addresses and rules that are likely to touch one another; unrelated texts
// would rarely match, and the comparison would then see little but unknown messages.
class RandomTexts : public RandomDraw {
public:
    using RandomDraw::RandomDraw;

    // Few distinct bytes so that rules and texts overlap often; the case pairs, the bytes
    // beside the letters and one accented letter in both cases test the folding.
    std::string text(std::size_t maxLength) { return RandomDraw::text("aAbBcC @`[{\xC9\xE9", maxLength); }

    // None (the classic page) half of the time, else a mail address whose local part and
    // domain are made of a few letters, dots and at signs, so that domains nest and repeat.
    std::string address()
    {
        // An empty address stands for a sender whose address is not known; sender rules with an
        // '@' are then tried on the sender's text.
        if (pick(2) == 0)
            return {};
        // The second part may hold further at signs, as in "a@b@a". The domain is then what
        // follows the last one, and the test that uses these addresses searches from the end
        // accordingly.
        return RandomDraw::text("aAb.", 3) + "@" + RandomDraw::text("aAb.@", 6);
    }

    // Often a piece of one of the message texts, with its case changed here and there.
    std::string ruleText(std::string_view title, std::string_view sender)
    {
        // Two rules in three are free draws; the others are cut from the title or the sender, so
        // that they match the sample message.
        if (pick(3) != 0)
            return text(5);
        const std::string_view source = pick(2) == 0 ? title : sender;
        // The start may equal the length, which gives an empty rule, and the added 1 keeps the
        // range from being zero when the source is empty. For a source of 4 bytes and a start of
        // 3, the length is 0 or 1.
        const std::size_t start = pick(source.size() + 1);
        std::string out(source.substr(start, pick(source.size() - start + 1)));
        // Raises some plain lower-case letters and leaves all other bytes alone, so a piece still
        // equals its source once ASCII case is folded.
        for (char& c : out) {
            if (c >= 'a' && c <= 'z' && pick(2) == 0)
                c = static_cast<char>(c - 'a' + 'A');
        }
        return out;
    }
};

// The rule's text settles what it is compared with. Without an '@' it reads the sender's name.
// With one it reads the address, and when it begins with '@' it is compared with the domain. When
// no address is known, the sender's text is matched in the plain way instead.
TEST(SenderRules, MatchAddressesAndDomainsWhereTheAddressIsKnown)
{
    struct Case {
        const char* what;
        const char* entry;
        bool exact;
        const char* name;
        const char* address;
        MatchKind want;
    };
    // A domain rule accepts the domain itself and those below it, with the border at a dot:
    // "@example.org" matches mail.example.org but neither badexample.org nor example.org.evil.net.
    // For such rules the exact flag changes just the kind reported, Perfect or Partial. The domain
    // begins after the last '@', so "@b" does not match the quoted local part "a@b" of an address
    // at example.org.
    const Case cases[] = {
        {"whole address", "ann@example.org", true, "Ann", "ann@example.org", MatchKind::Perfect},
        {"whole address, case folded", "Ann@Example.ORG", true, "Ann", "ANN@example.org", MatchKind::Perfect},
        {"whole address, another box", "ann@example.org", true, "Ann", "bob@example.org", MatchKind::None},
        {"whole address, longer one", "ann@example.org", true, "Ann", "joann@example.org", MatchKind::None},
        {"contained address", "ann@example.org", false, "Ann", "joann@example.org.uk", MatchKind::Partial},
        {"contained piece with @", "n@ex", false, "Ann", "ann@example.org", MatchKind::Partial},
        {"address rule never reads the name", "ann@example.org", false, "ann@example.org", "x@y.z", MatchKind::None},
        {"domain", "@example.org", true, "Ann", "ann@example.org", MatchKind::Perfect},
        {"domain, contains flag", "@example.org", false, "Ann", "ann@example.org", MatchKind::Partial},
        {"subdomain", "@example.org", true, "Ann", "x@mail.example.org", MatchKind::Perfect},
        {"deeper subdomain", "@example.org", false, "Ann", "x@a.b.example.org", MatchKind::Partial},
        {"look-alike domain", "@example.org", false, "Ann", "x@badexample.org", MatchKind::None},
        {"look-alike with the domain in front", "@example.org", false, "Ann", "x@example.org.evil.net",
         MatchKind::None},
        {"parent of the domain", "@mail.example.org", true, "Ann", "x@example.org", MatchKind::None},
        {"domain, case folded", "@EXAMPLE.org", true, "Ann", "x@Mail.Example.ORG", MatchKind::Perfect},
        {"domain in punycode", "@xn--bcher-kva.example", true, "B", "info@xn--bcher-kva.example", MatchKind::Perfect},
        {"punycode look-alike", "@xn--bcher-kva.example", true, "B", "info@xn--bcher-kvb.example", MatchKind::None},
        {"quoted local part holding @", "\"a@b\"@example.org", true, "A", "\"a@b\"@example.org", MatchKind::Perfect},
        {"domain of a quoted local part", "@example.org", true, "A", "\"a@b\"@example.org", MatchKind::Perfect},
        {"domain inside a quoted local part only", "@b", true, "A", "\"a@b\"@example.org", MatchKind::None},
        {"name rule reads the name", "ann", false, "Ann Smith", "bob@example.org", MatchKind::Partial},
        {"name rule never reads the address", "example", false, "Ann Smith", "ann@example.org", MatchKind::None},
        {"no address: address rule reads the sender text", "ann@example.org", false, "Ann <ann@example.org>", "",
         MatchKind::Partial},
        {"no address: domain rule reads the sender text", "@example.org", false, "ann@example.org", "",
         MatchKind::Partial},
        {"no address: domain rule is no domain match", "@example.org", false, "ann@mail.example.org", "",
         MatchKind::None},
        {"no address: whole address rule", "ann@example.org", true, "ann@example.org", "", MatchKind::Perfect},
        {"lone @ is an address rule", "@", false, "Ann", "ann@example.org", MatchKind::Partial},
    };
    for (const Case& c : cases) {
        const RuleEntry entry{c.entry, c.exact};
        // Asks the single comparison directly; the loop that follows then puts the same entry
        // through the matcher in both sender lists.
        EXPECT_EQ(matchSenderEntry(c.name, c.address, entry), c.want) << c.what;

        // The matcher gives the same in either sender list, behind a name rule that matches
        // nothing here.
        for (const auto& [id, prefix, isSpam] :
             {std::tuple{RuleListId::Friends, " Rule: Friends_list="sv, false},
              std::tuple{RuleListId::NotFriends, " Rule: Not_Friend_list="sv, true}}) {
            // The other three lists stay empty, so the verdict can come only from the stage under
            // test.
            RuleLists lists;
            // The entry stands second, which shows that the matcher goes past an entry without a
            // match and still names the right one.
            lists[id] = {contains("nobody at all"), entry};
            const Classification got = RuleMatcher(lists).classify("A title", c.name, PartialMatch::EndsStage,
                                                                   c.address);
            // The rule is named exactly as it was stored: "@EXAMPLE.org" keeps its capitals
            // although it matched a domain written in another case.
            const Classification want =
                c.want == MatchKind::None
                    ? Classification{}
                    : Classification{isSpam, std::string(prefix) + c.entry +
                                                 (c.want == MatchKind::Perfect ? " perfect match" : " partial match")};
            EXPECT_EQ(describe(got), describe(want)) << c.what;
        }
    }
}

// Ann's address equals the friends rule and also lies in the not-friends domain, so both stages
// match and the later one has the last word, even though the earlier match was perfect and the
// later one partial.
TEST(SenderRules, KeepTheStageOrderBetweenAFriendsAddressAndANotFriendsDomain)
{
    RuleLists lists;
    lists[RuleListId::Friends] = {whole("ann@example.org")};
    lists[RuleListId::NotFriends] = {contains("@example.org")};
    const RuleMatcher matcher(lists);
    // The not-friends stage comes last, so a not-friends domain rule decides for a friend at
    // that domain too, as a not-friends name rule always did for a friend's name.
    EXPECT_EQ(describe(matcher.classify("Hi", "Ann", PartialMatch::EndsStage, "ann@example.org")),
              describe(spam(" Rule: Not_Friend_list=@example.org partial match")));
    // No friends rule matches here, and the address lies one level below the domain, which the
    // domain rule covers as well.
    EXPECT_EQ(describe(matcher.classify("Hi", "Anyone", PartialMatch::EndsStage, "zed@mail.example.org")),
              describe(spam(" Rule: Not_Friend_list=@example.org partial match")));
    // An address outside the domain matches neither list, so the message stays unknown.
    EXPECT_TRUE(matcher.classify("Hi", "Anyone", PartialMatch::EndsStage, "zed@example.net").isUnknown());
}

// Compares RuleMatcher with the entry-by-entry reading on 300 sets of lists with 20 messages each,
// in both modes, and with matchesAny. The sequence starts from a fixed seed, and a failure prints
// the texts and the list set, so the case can be found again.
TEST(RuleMatcher, AgreesWithThePlainRulesOnRandomMessages)
{
    RandomTexts random(20240611);
    // These counters guard the test itself: agreement on messages that are nearly all unknown, or
    // on addresses that change nothing, would prove little.
    std::size_t unknown = 0;
    std::size_t known = 0;
    std::size_t addressDecided = 0;
    for (int listSet = 0; listSet < 300; ++listSet) {
        // Rules are drawn partly from a few sample messages so that many of them match.
        const std::string sampleTitle = random.text(16);
        const std::string sampleSender = random.text(16);
        RuleLists lists;
        const std::string sampleAddress = random.address();
        for (RuleListId id : kAllRuleLists) {
            // Between none and four entries, so empty lists occur too.
            const std::size_t count = random.pick(5);
            for (std::size_t i = 0; i < count; ++i) {
                // A third of the sender rules are drawn from the address: whole, its domain
                // or a domain above it, or a piece holding its '@'.
                const bool fromAddress = (id == RuleListId::Friends || id == RuleListId::NotFriends) &&
                                         !sampleAddress.empty() && random.pick(3) == 0;
                // Used only for rules drawn from the address. The condition above requires an
                // address that is not empty, and a drawn address that is not empty holds an '@',
                // so the search finds one there.
                const std::size_t at = sampleAddress.rfind('@');
                const std::string rule =
                    !fromAddress          ? random.ruleText(sampleTitle, sampleSender)
                    : random.pick(2) == 0 ? sampleAddress.substr(random.pick(at + 1))
                                          : "@" + sampleAddress.substr(at + 1 + random.pick(sampleAddress.size() - at));
                // The flag is drawn apart from the text, so a domain rule occurs both as exact and
                // as contained.
                lists[id].push_back({rule, random.pick(2) == 0});
            }
        }

        // One matcher judges many messages in a row.
        const RuleMatcher matcher(lists);
        for (int message = 0; message < 20; ++message) {
            // In each group of four messages the first has the sample title, the second the sample
            // sender and the third the sample address, while the fourth is drawn freely. Rules cut
            // from the samples thus get a message they fit.
            const std::string title = message % 4 == 0 ? sampleTitle : random.text(16);
            const std::string sender = message % 4 == 1 ? sampleSender : random.text(16);
            const std::string address = message % 4 == 2 ? sampleAddress : random.address();
            for (const PartialMatch partialMatch : {PartialMatch::EndsStage, PartialMatch::GivesWayToLater}) {
                const Classification got = matcher.classify(title, sender, partialMatch, address);
                const Classification want = referenceClassify(lists, title, sender, partialMatch, address);
                ASSERT_EQ(describe(got), describe(want))
                    << "title [" << title << "] sender [" << sender << "] address [" << address << "] list set "
                    << listSet << (partialMatch == PartialMatch::EndsStage ? " on page load" : " on run");
                // The answer must not depend on the mode, so it is checked against the reference
                // in both.
                ASSERT_EQ(matcher.matchesAny(title, sender, address), !want.isUnknown())
                    << "title [" << title << "] sender [" << sender << "] address [" << address << "]";
            }
            (matcher.classify(title, sender, PartialMatch::EndsStage, address).isUnknown() ? unknown : known) += 1;
            // Judges the message again without its address and counts it when the verdict or the
            // named rule changes. The comparison adds 1 or 0.
            addressDecided += !address.empty() &&
                              describe(matcher.classify(title, sender, PartialMatch::EndsStage, address)) !=
                                  describe(matcher.classify(title, sender, PartialMatch::EndsStage));
        }
    }
    // The draw must reach both outcomes often enough to mean something.
    EXPECT_GT(unknown, 500U);
    EXPECT_GT(known, 2000U);
    // And the address must change the outcome often.
    EXPECT_GT(addressDecided, 300U);
}

// Lists as users grow them over the years: many entries, the same text listed twice in other
// cases or with the other flag, empty entries, entries longer than any message, zero bytes
// and bytes above 0x7F; and messages made from the entries, whole or around them.
class RandomListBook : public RandomDraw {
public:
    using RandomDraw::RandomDraw;

    // The sv suffix keeps the full length of the alphabet: as a plain C string it would end at the
    // zero byte, and the bytes above 0x7F behind it would not be drawn.
    std::string text(std::size_t maxLength) { return RandomDraw::text("abAB \0\x80\xE9\xC9"sv, maxLength); }

    RuleList list()
    {
        // Some lists short, so that the stages before the last get to decide; and empty
        // entries in a few lists only, as each matches every message.
        RuleList entries(pick(pick(3) == 0 ? 4 : 60));
        const bool withEmpty = pick(4) == 0;
        for (std::size_t e = 0; e < entries.size(); ++e) {
            // Of the ten values, 0 gives an empty entry where the list allows them and otherwise
            // counts as a repeat, like 1 and 2. The value 3 gives a long text and the rest a short
            // one. The first entry has nothing to repeat, so those draws fall through to a short
            // text.
            const std::size_t draw = pick(10);
            // This local hides the member function of the same name, which is why the calls below
            // go through this->.
            std::string text;
            if (draw == 0 && withEmpty)
                text = "";
            else if (draw <= 2 && e > 0) // an earlier entry again, its case changed
                text = withCaseChanged(entries[pick(e)].text);
            else if (draw == 3)
                text = this->text(40); // mostly longer than the messages
            else
                text = this->text(4);
            // The flag is drawn anew for a repeated text too, so the same words may stand in one
            // list both as a whole-text and as a contains-rule.
            entries[e] = RuleEntry{std::move(text), pick(3) == 0};
        }
        return entries;
    }

    // A message text: empty, random, one entry's text, or one entry's text inside random
    // bytes.
    std::string message(const RuleList& list)
    {
        // Of the five values, 0 gives an empty message, 1 random bytes, 2 an entry on its own,
        // which a whole-text rule can match, and 3 and 4 an entry between random bytes, which
        // suits contains-rules.
        const std::size_t draw = pick(5);
        if (draw == 0)
            return "";
        // An empty list also takes this way, as there is no entry to pick from it.
        if (draw == 1 || list.empty())
            return text(12);
        const std::string& entry = list[pick(list.size())].text;
        return draw == 2 ? withCaseChanged(entry) : text(4) + withCaseChanged(entry) + text(4);
    }

private:
    // Flips the case of about half the ASCII letters, in either direction. Bytes above 0x7F stay
    // as they are, so the accented letter in its two cases remains two different bytes. Works on
    // its own copy and leaves the list's entry unchanged.
    std::string withCaseChanged(std::string text)
    {
        for (char& c : text) {
            if (pick(2) == 0)
                c = c >= 'a' && c <= 'z'   ? static_cast<char>(c - 'a' + 'A')
                    : c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a')
                                           : c;
        }
        return text;
    }
};

// Repeats the comparison with lists of up to 59 entries, where several entries often match the
// same message and the one to be named depends on their order. No address is passed, so sender
// rules read just the sender's text.
TEST(RuleMatcher, AgreesWithTheEntriesOneByOneOnLongListsWithRepeatsAndOddBytes)
{
    RandomListBook random(77);
    // One counter for each stage, in the order of kPrefixes.
    std::array<std::size_t, 4> decidedBy{};
    std::size_t perfect = 0;
    std::size_t partial = 0;
    std::size_t unknown = 0;
    for (int book = 0; book < 500; ++book) {
        RuleLists lists;
        for (RuleListId id : kAllRuleLists)
            lists[id] = random.list();
        // Built once the four lists are complete and then used for all forty messages of the book.
        const RuleMatcher matcher(lists);
        for (int message = 0; message < 40; ++message) {
            // The title is made from one of the two title lists and the sender from one of the two
            // sender lists. Made from the wrong pair, a message would seldom meet a rule that is
            // tried on it.
            const std::string title = random.message(lists[kAllRuleLists[random.pick(2)]]);
            const std::string sender = random.message(lists[kAllRuleLists[2 + random.pick(2)]]);
            for (const PartialMatch partialMatch : {PartialMatch::EndsStage, PartialMatch::GivesWayToLater}) {
                const Classification got = matcher.classify(title, sender, partialMatch);
                const Classification want = referenceClassify(lists, title, sender, partialMatch);
                ASSERT_EQ(describe(got), describe(want))
                    << "book " << book << ", message " << message
                    << (partialMatch == PartialMatch::EndsStage ? " on page load" : " on run");
                // The shortcut that only asks whether some rule matches must agree with the full
                // verdict on the same odd bytes and repeats.
                ASSERT_EQ(matcher.matchesAny(title, sender), !want.isUnknown())
                    << "book " << book << ", message " << message;
                // No prefix is the beginning of another, so a verdict raises at most one of the
                // four counters, and an unknown message raises none.
                for (std::size_t s = 0; s < kPrefixes.size(); ++s)
                    decidedBy[s] += want.ruleText.starts_with(kPrefixes[s]);
                // The kind of match is read from the fixed ending of the rule text. Both modes are
                // counted, so the 500 books of 40 messages give 40000 verdicts in all.
                perfect += want.ruleText.ends_with(" perfect match");
                partial += want.ruleText.ends_with(" partial match");
                unknown += want.isUnknown();
            }
        }
    }
    // Every stage must decide, both ways, often enough for the comparison to mean something.
    for (const std::size_t count : decidedBy)
        EXPECT_GT(count, 500U);
    // Low counts here would mean that the draw had drifted towards one kind of match. A change to
    // the alphabet, the lengths or the odds above may need a look at these limits.
    EXPECT_GT(perfect, 500U);
    EXPECT_GT(partial, 2000U);
    EXPECT_GT(unknown, 200U);
}

} // namespace
} // namespace quellix::checking
