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

// One message as the demo site holds it. Every message knows whether it is spam, so a test
// can tell "no spam left" and "no wanted mail lost" from what the mailbox holds afterwards.
struct Mail {
    std::string sender;
    std::string title;
    std::string body;
    std::string date; // as the inbox shows it
    MailKind kind = MailKind::Wanted;
    bool unread = true;
};

struct Message {
    int id = 0; // unique within its mailbox, never reused
    Mail mail;
};

class Mailbox {
public:
    // How many waiting messages one press of the check-mail button brings.
    static constexpr std::size_t kDeliveredPerCheck = 3;

    // `inbox` in page order (newest first), `waiting` in the order it arrives. Ids are given
    // from 1 up: the inbox first, then the waiting mail.
    Mailbox(std::vector<Mail> inbox, std::vector<Mail> waiting,
            std::vector<std::string> contacts);

    // Twelve messages (six spam, six wanted), twelve more waiting (six and six, mixed in
    // every delivery) and a few contacts; the same every time.
    static Mailbox seeded();

    // The inbox in page order, newest first.
    const std::vector<Message>& messages() const noexcept { return inbox_; }
    std::size_t waitingCount() const noexcept { return waiting_.size(); }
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
};

// Rules that catch every spam message of the seeded mailbox, delivered mail included, and
// spare every wanted one: spam titles "cheap", "viagra", "winner" and "casino" (partial),
// the friend "Alice Martin" and the not-friend "Pharma Deals" (both whole sender).
RuleLists suggestedRules();

} // namespace quellix::demo
