// SPDX-License-Identifier: GPL-3.0-or-later
#include "demo/mailbox.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace quellix::demo {

namespace {

// Holds the demo mail and moves it through two queues: the constructor numbers all the given mail,
// checkMail() takes messages from the front of the waiting list to the top of the inbox, and
// find(), markRead() and remove() work on the inbox alone. With endless arrivals checkMail() first
// tops up the waiting list from madeUpMail(), which depends on nothing but its counter and the id.
// There is no clock, random source or lock here, so the same calls give the same mailbox, and
// callers on several threads have to take turns themselves.
Mail spam(std::string sender, std::string title, std::string body, std::string date, bool unread = true)
{
    return {std::move(sender), std::move(title), std::move(body), std::move(date), MailKind::Spam, unread};
}

Mail wanted(std::string sender, std::string title, std::string body, std::string date, bool unread = true)
{
    return {std::move(sender), std::move(title), std::move(body), std::move(date), MailKind::Wanted, unread};
}

// The made-up mail of endless arrivals, each list taken in turns; the title gets " #" and the
// message's id after it.
struct MadeUpMail {
    // Views of string literals, which last as long as the program; madeUpMail() copies them into
    // the strings of a Mail.
    std::string_view sender;
    std::string_view title;
    std::string_view body;
};

// The first is spam by its sender alone, the others by a spam word of their titles.
constexpr std::array kMadeUpSpam{
    MadeUpMail{"Pharma Deals", "Your refill is ready", "One click and it is on its way."},
    MadeUpMail{"Lucky Draw Office", "You are a WINNER, claim your prize", "Reply with your bank details."},
    MadeUpMail{"Best Watches", "Cheap watches, 90% off", "Nobody will ever know."},
    MadeUpMail{"Golden Palace", "Casino night: free spins", "Tonight only."},
    MadeUpMail{"Meds Express", "Viagra, shipped fast", "No questions asked."},
};

constexpr std::array kMadeUpWanted{
    MadeUpMail{"Erin Walsh", "Notes from the meeting", "The notes are below; corrections welcome."},
    MadeUpMail{"Team Calendar", "Reminder: project review", "Room 4.12 at 10:00."},
    MadeUpMail{"Bob Chen", "Photos from the trip", "The best ones are at the end."},
    MadeUpMail{"City Library", "A loan is due soon", "You can renew it online."},
};

// Message `n` (from 0) of the endless stream, which gets the id `id`. Each delivery of three
// holds one wanted message, at the place `n / 3 % 3`, so it stands at every place in turn.
Mail madeUpMail(std::size_t n, int id)
{
    const std::size_t delivery = n / Mailbox::kDeliveredPerCheck;
    // Messages 0 to 2 are delivery 0, with the wanted one first (n = 0); in 3 to 5 it is n = 4, in
    // 6 to 8 it is n = 8, and delivery 3 starts over with n = 9.
    const bool isWanted = n % Mailbox::kDeliveredPerCheck == delivery % Mailbox::kDeliveredPerCheck;
    // Wanted mail steps by delivery, as there is one in each; spam steps by message. So n = 0 to 5
    // takes wanted 0, spam 1, spam 2, spam 3, wanted 1, spam 0.
    const MadeUpMail& made = isWanted ? kMadeUpWanted[delivery % kMadeUpWanted.size()]
                                      : kMadeUpSpam[n % kMadeUpSpam.size()];
    // The time moves on a minute per message through twelve hours: n = 0 is 10:00, n = 125 is
    // 12:05 (hence the padding zero), n = 719 is 21:59 and n = 720 is 10:00 again. Dates therefore
    // repeat; the id in the title does not.
    const std::size_t minute = n % (12 * 60);
    std::string date = "Today " + std::to_string(10 + minute / 60) + ":" + (minute % 60 < 10 ? "0" : "") +
                       std::to_string(minute % 60);
    return {std::string(made.sender), std::string(made.title) + " #" + std::to_string(id), std::string(made.body),
            std::move(date),          isWanted ? MailKind::Wanted : MailKind::Spam,        true};
}

} // namespace

// nextId_ has its initial 1 before this body runs, and the order of the two loops fixes the ids.
// The seeded mailbox has 1 to 12 in the inbox and 13 to 24 waiting, so its first made-up message
// gets 25.
Mailbox::Mailbox(std::vector<Mail> inbox, std::vector<Mail> waiting, std::vector<std::string> contacts,
                 Arrivals arrivals)
    : contacts_(std::move(contacts)), arrivals_(arrivals)
{
    for (Mail& mail : inbox)
        inbox_.push_back({nextId_++, std::move(mail)});
    for (Mail& mail : waiting)
        waiting_.push_back({nextId_++, std::move(mail)});
}

Mailbox Mailbox::seeded(Arrivals arrivals)
{
    // Newest first, the first five unread and the other seven read. Spam added here or below needs
    // a word or sender that suggestedRules() names, and wanted mail must avoid them, or the
    // promise made for those rules breaks. The position of an entry decides its id.
    std::vector<Mail> inbox{
        spam("Pharma Deals", "Cheap meds, no prescription needed",
             "All the pills you want at prices your pharmacy hates.", "Fri 08:41"),
        wanted("Alice Martin", "Lunch on Friday?", "Shall we try the new place by the station? 12:30 suits me.",
               "Fri 08:15"),
        spam("Lucky Draw Office", "You are our WINNER - claim your prize",
             "Your address was drawn. Send your bank details to collect.", "Thu 22:03"),
        wanted("Team Calendar", "Reminder: project review at 10:00",
               "Room 4.12, bring the figures for the second quarter.", "Thu 17:30"),
        spam("Best Watches", "Cheap Rolex replicas, 90% off", "Nobody will ever know. Free shipping on every order.",
             "Thu 11:52"),
        wanted("Bank of Springfield", "Your monthly statement is ready",
               "Your statement for last month can be read in online banking.", "Wed 09:00", false),
        spam("Pharma Deals", "Your order is waiting", "Complete your order today and save on every refill.",
             "Tue 19:47", false),
        wanted("Bob Chen", "Photos from the weekend",
               "Here are the pictures from the lake. The one with the dog is the best.", "Tue 08:26", false),
        spam("Dr. Health", "Viagra at half price", "Discreet packaging, delivered in two days.", "Mon 23:14", false),
        wanted("City Library", "Books due next week", "Two of your loans are due on Monday. You can renew them online.",
               "Mon 10:05", false),
        spam("Golden Palace", "Casino bonus: 200 free spins", "Sign up tonight and double your first deposit.",
             "Sun 21:38", false),
        wanted("Carol Diaz", "Re: Draft of the report", "I made a few changes to section two; the rest reads well.",
               "Sun 16:02", false),
    };
    // Oldest first, in groups of kDeliveredPerCheck. Twelve is a multiple of three, so made-up
    // mail starts on a fresh delivery; a remainder would spread each of its groups of three over
    // two checks and upset the mix of two spam and one wanted.
    std::vector<Mail> waiting{
        spam("Pharma Deals", "Refill your prescription today", "Your refill is one click away.", "Today 09:02"),
        wanted("Alice Martin", "Re: Lunch on Friday?", "12:30 it is. I will book a table.", "Today 09:05"),
        spam("Prize Center", "Final notice: you are a winner", "This is your last chance to claim the prize.",
             "Today 09:07"),

        wanted("Dave Okafor", "Minutes of Tuesday's meeting",
               "The minutes are attached; please send corrections by Friday.", "Today 09:20"),
        spam("Crypto Gains", "Cheap coins before the rally", "Buy now, thank us later.", "Today 09:21"),
        wanted("Team Calendar", "Reminder: dentist on Monday", "Monday 15:00, Dr. Patel.", "Today 09:30"),

        spam("Online Casino", "Casino night: double deposit", "Tonight only: every deposit counts twice.",
             "Today 09:44"),
        wanted("Bank of Springfield", "New sign-in to your account",
               "A new device signed in to your account. If it was you, nothing to do.", "Today 09:46"),
        spam("Meds Express", "VIAGRA and more, shipped fast", "No questions asked.", "Today 09:51"),

        wanted("Bob Chen", "Tickets for Saturday", "I got two tickets for the concert. Are you in?", "Today 10:10"),
        spam("Pharma Deals", "Last chance: 80% off", "The sale ends at midnight.", "Today 10:12"),
        wanted("City Library", "Your reservation has arrived", "The book you reserved waits for you at the front desk.",
               "Today 10:15"),
    };
    // Not every wanted sender is a contact, so a sender missing here does not mean spam.
    std::vector<std::string> contacts{"Alice Martin", "Bob Chen",     "Carol Diaz",
                                      "Dave Okafor",  "City Library", "Team Calendar"};
    return Mailbox(std::move(inbox), std::move(waiting), std::move(contacts), arrivals);
}

std::optional<Message> Mailbox::find(int id) const
{
    const auto it = std::find_if(inbox_.begin(), inbox_.end(),
                                 [id](const Message& message) { return message.id == id; });
    if (it == inbox_.end())
        return std::nullopt;
    // A copy, so later changes to the mailbox do not show in it, and it outlives the message's
    // removal.
    return *it;
}

std::size_t Mailbox::checkMail()
{
    ++checkCount_;
    if (arrivals_ == Arrivals::Endless) {
        // Makes just what this check lacks. All of it is delivered below, so made-up mail does not
        // remain in the waiting list between calls. The id is taken first because the title
        // carries it.
        while (waiting_.size() < kDeliveredPerCheck) {
            const int id = nextId_++;
            waiting_.push_back({id, madeUpMail(madeCount_++, id)});
        }
    }
    // Listed mail may run out: with two waiting, two come, and with none the check is still
    // counted and returns 0.
    const std::size_t count = std::min(kDeliveredPerCheck, waiting_.size());
    for (std::size_t i = 0; i < count; ++i) {
        Message message = std::move(waiting_[i]);
        message.mail.unread = true;
        // Each message goes in front of the one before: x, y, z arriving over an inbox of a leave
        // z, y, x, a. The waiting list is shortened only after the loop, so the index stays right
        // while messages are moved out.
        inbox_.insert(inbox_.begin(), std::move(message));
    }
    waiting_.erase(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(count));
    return count;
}

std::size_t Mailbox::remove(const std::vector<int>& ids)
{
    // Each message is tested once, so an id given twice counts once. The rest keep their order.
    // Mail still waiting is not searched, and nextId_ is left alone, so a deleted id does not come
    // back.
    return std::erase_if(inbox_, [&ids](const Message& message) {
        return std::find(ids.begin(), ids.end(), message.id) != ids.end();
    });
}

// An id the inbox does not hold changes nothing, and marking a read message again is harmless.
void Mailbox::markRead(int id)
{
    for (Message& message : inbox_) {
        if (message.id == id)
            message.mail.unread = false;
    }
}

RuleLists suggestedRules()
{
    RuleLists rules;
    // The flag is false for a partial match and true for a whole one. The words are in lower case
    // while titles have "Cheap", "WINNER" and "VIAGRA", so catching them relies on matching that
    // ignores case. Spam without any of the words, such as "Your order is waiting", is covered by
    // the not-friend sender.
    rules.spam = {{"cheap", false}, {"viagra", false}, {"winner", false}, {"casino", false}};
    rules.friends = {{"Alice Martin", true}};
    rules.notFriends = {{"Pharma Deals", true}};
    return rules;
}

} // namespace quellix::demo
