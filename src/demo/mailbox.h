// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "rules/rule_lists.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// The demo mailbox: a small webmail's inbox, contacts and mail still on its way, all in
// memory, so that Quellix has a site to drive and its tests can see what it deleted.
namespace quellix::demo {

enum class MailKind { Spam, Wanted };

// Where mail comes from once the waiting mail given to the mailbox has all arrived.
enum class Arrivals {
    Listed,  // nowhere: later checks bring nothing
    Endless, // a made-up stream without end, so every check brings kDeliveredPerCheck more
};

// One message as the demo site holds it. Every message knows whether it is spam, so a test
// can tell "no spam left" and "no wanted mail lost" from what the mailbox holds afterwards.
struct Mail {
    std::string sender;
    std::string title;
    std::string body;
    std::string date; // as the inbox shows it
    MailKind kind = MailKind::Wanted;
    bool unread = true;

    friend bool operator==(const Mail&, const Mail&) = default;
};

struct Message {
    int id = 0; // unique within its mailbox, never reused
    Mail mail;

    friend bool operator==(const Message&, const Message&) = default;
};

class Mailbox {
public:
    // How many waiting messages one press of the check-mail button brings.
    static constexpr std::size_t kDeliveredPerCheck = 3;

    // `inbox` in page order (newest first), `waiting` in the order it arrives. Ids are given
    // from 1 up: the inbox first, then the waiting mail, then, with endless arrivals, the
    // made-up mail as it comes.
    Mailbox(std::vector<Mail> inbox, std::vector<Mail> waiting, std::vector<std::string> contacts,
            Arrivals arrivals = Arrivals::Listed);

    // Twelve messages (six spam, six wanted), twelve more waiting (six and six, mixed in
    // every delivery) and a few contacts; the same every time.
    //
    // With endless arrivals, made-up mail follows the waiting twelve: every delivery of it
    // has two spam messages and one wanted, the wanted one at each place in turn, the same
    // every time. Each title is a new one (it carries the message's id). suggestedRules()
    // catch every spam message of it and name none of its wanted mail, whose senders are
    // not friends.
    static Mailbox seeded(Arrivals arrivals = Arrivals::Listed);

    // The inbox in page order, newest first.
    const std::vector<Message>& messages() const noexcept { return inbox_; }
    // The given mail still waiting; endless mail is made as it arrives and never waits.
    std::size_t waitingCount() const noexcept { return waiting_.size(); }
    // How many times mail was checked for, whether any came or not.
    std::size_t checkCount() const noexcept { return checkCount_; }
    const std::vector<std::string>& contacts() const noexcept { return contacts_; }

    std::optional<Message> find(int id) const;

    // Moves up to kDeliveredPerCheck waiting messages to the top of the inbox, unread, in the
    // order they arrive (the last one delivered stands first). Returns how many came.
    std::size_t checkMail();

    // Deletes the messages with these ids; ids the inbox does not hold (already deleted, say)
    // are passed over. Returns how many were deleted.
    std::size_t remove(const std::vector<int>& ids);

    // Opening a message marks it read.
    void markRead(int id);

private:
    std::vector<Message> inbox_;
    std::vector<Message> waiting_; // next to arrive first
    std::vector<std::string> contacts_;
    Arrivals arrivals_;
    int nextId_ = 1;
    std::size_t madeCount_ = 0; // messages of the endless stream made so far
    std::size_t checkCount_ = 0;
};

// Rules that catch every spam message of the seeded mailbox, delivered mail included (endless
// arrivals too), and spare every wanted one: spam titles "cheap", "viagra", "winner" and
// "casino" (partial), the friend "Alice Martin" and the not-friend "Pharma Deals" (both whole
// sender).
RuleLists suggestedRules();

} // namespace quellix::demo
