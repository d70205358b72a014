// SPDX-License-Identifier: GPL-3.0-or-later
// The first pass over a large mailbox: our session (connect, log in, select, fetch the Subject
// and From of every message, decode them to titles and senders) against Python's imaplib
// doing connect, login, select and `UID FETCH 1:* (UID ENVELOPE)`, on the same Dovecot on
// loopback in the same run. Needs root, as the test Dovecot does. With --memory, the peak
// resident memory of our pass alone instead; with --move, moving 2,000 scattered messages to
// the Trash against imaplib sending the fewest UID MOVE commands that hold them; with
// --decode, our decoding of the fields alone (no server).
#include "imap/header_text.h"
#include "imap/imap_session.h"

#include "support/command_output.h"
#include "support/dovecot_server.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace {

using quellix::test::DovecotServer;

struct HeaderFields {
    std::string subject;
    std::string from;
};

// The Subject and From of the n-th message of a mailbox of spam and friends: encoded words in
// a third of the subjects and names.
HeaderFields generatedFields(int n)
{
    const std::string number = std::to_string(n);
    switch (n % 3) {
    case 0:
        return {"Your invoice " + number + " is ready", "Billing Team <billing" + number + "@example.org>"};
    case 1:
        return {"=?UTF-8?B?Q2Fmw6kgb2ZmZXIg?= =?UTF-8?Q?n=C2=B0_" + number + "?=",
                "=?utf-8?Q?Caf=C3=A9_Shop?= <shop" + number + "@example.com>"};
    default:
        return {"=?ISO-8859-1?Q?Gr=FC=DFe_aus_M=FCnchen_" + number + "?=",
                "\"=?iso-8859-1?q?J=F6rg_M=FCller?=\" <j" + number + "@example.net>"};
    }
}

// The n-th message: those fields, a few relay lines and a short body.
std::string generatedMessage(int n)
{
    const std::string number = std::to_string(n);
    const auto [subject, from] = generatedFields(n);
    std::string text;
    text += "Return-Path: <bounce" + number + "@example.org>\r\n";
    text += "Received: from mx.example.org (mx.example.org [192.0.2.25])\r\n\tby mail.example.net with ESMTPS "
            "id " +
            number + "\r\n\tfor <tester@example.net>; Tue, 15 Dec 2026 10:00:00 +0000\r\n";
    text += "Date: Tue, 15 Dec 2026 10:00:00 +0000\r\n";
    text += "From: " + from + "\r\n";
    text += "To: Tester <tester@example.net>\r\n";
    text += "Subject: " + subject + "\r\n";
    text += "Message-ID: <" + number + ".bench@example.org>\r\n";
    text += "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n";
    for (int line = 0; line < 12; ++line)
        text += "This is line " + std::to_string(line) + " of the body of message " + number + ".\r\n";
    return text;
}

std::vector<std::string> generatedMailbox(int count)
{
    std::vector<std::string> mailbox;
    mailbox.reserve(static_cast<std::size_t>(count));
    for (int n = 1; n <= count; ++n)
        mailbox.push_back(generatedMessage(n));
    return mailbox;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Our session's options for the server's account and INBOX.
quellix::imap::SessionOptions sessionOptionsFor(const DovecotServer& server)
{
    quellix::imap::SessionOptions options;
    options.address = {quellix::imap::Security::Plain, server.options().user, "127.0.0.1", server.port(), "INBOX"};
    options.password = server.options().password;
    return options;
}

// The lines of a Python script that open imaplib's session on the server's INBOX.
std::string pythonLogin(const DovecotServer& server)
{
    return "imap = imaplib.IMAP4('127.0.0.1', " + std::to_string(server.port()) +
           ")\n"
           "imap.login('" +
           server.options().user + "', '" + server.options().password +
           "')\n"
           "imap.select('INBOX')\n";
}

// Our pass; the number of titles and senders made is checked by the caller.
double ourPass(const DovecotServer& server, std::size_t& judged)
{
    const auto start = std::chrono::steady_clock::now();
    const quellix::imap::SessionOptions options = sessionOptionsFor(server);
    quellix::imap::ImapSession session(options);
    judged = 0;
    for (const quellix::imap::FetchedHeader& header : session.fetchHeaders(0)) {
        const std::string title = quellix::imap::titleFromSubject(header.subject);
        const std::string sender = quellix::imap::senderFromFrom(header.from);
        judged += !title.empty() && !sender.empty();
    }
    return secondsSince(start);
}

// Python's pass, timed inside Python so that its start-up does not count.
double pythonPass(const DovecotServer& server, std::size_t expected)
{
    const std::string script = "import imaplib, time\n"
                               "start = time.perf_counter()\n" +
                               pythonLogin(server) +
                               "kind, data = imap.uid('FETCH', '1:*', '(UID ENVELOPE)')\n"
                               "elapsed = time.perf_counter() - start\n"
                               "imap.logout()\n"
                               "print(len(data), elapsed)\n";
    const quellix::test::CommandOutput run = quellix::test::commandOutput({"python3", "-c", script});
    std::size_t count = 0;
    double seconds = -1;
    if (run.exitCode != 0 || std::sscanf(run.text.c_str(), "%zu %lf", &count, &seconds) != 2 || count != expected) {
        std::fprintf(stderr, "imaplib failed or read %zu of %zu messages: %s\n", count, expected, run.text.c_str());
        std::exit(1);
    }
    return seconds;
}

// The peak resident memory of one whole pass (connect, fetch, decode and keep every title and
// sender, as the window hands them to the judging), above what the process held before it:
// the kernel's peak is reset just before the pass. The mailbox is written to the server one
// message at a time, so that its text is not in this process's memory.
int measureMemory(int count)
{
    DovecotServer server;
    for (int n = 1; n <= count; ++n)
        server.addMessage("INBOX", generatedMessage(n));
    // Dovecot reads the mailbox once, so that the pass measured is one over a mailbox read before.
    std::size_t judged = 0;
    ourPass(server, judged);
    const auto statusKb = [](const std::string& field) {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.starts_with(field + ":"))
                return std::strtoull(line.c_str() + field.size() + 1, nullptr, 10);
        return 0ULL;
    };
    {
        std::FILE* clear = std::fopen("/proc/self/clear_refs", "w");
        if (clear == nullptr || std::fputs("5", clear) < 0) {
            std::fprintf(stderr, "the peak resident memory cannot be reset here\n");
            return 1;
        }
        std::fclose(clear);
    }
    const unsigned long long before = statusKb("VmRSS");
    const quellix::imap::SessionOptions options = sessionOptionsFor(server);
    std::vector<std::pair<std::string, std::string>> kept;
    {
        quellix::imap::ImapSession session(options);
        for (const quellix::imap::FetchedHeader& header : session.fetchHeaders(0))
            kept.emplace_back(quellix::imap::titleFromSubject(header.subject),
                              quellix::imap::senderFromFrom(header.from));
    }
    const unsigned long long peak = statusKb("VmHWM");
    if (kept.size() != static_cast<std::size_t>(count)) {
        std::fprintf(stderr, "our pass read %zu of %d messages\n", kept.size(), count);
        return 1;
    }
    std::printf("%d messages: resident before the pass %.1f MB, peak during it %.1f MB (%.1f MB for the pass)\n", count,
                static_cast<double>(before) / 1024, static_cast<double>(peak) / 1024,
                static_cast<double>(peak - before) / 1024);
    return 0;
}

// The messages a move takes: every other one of a mailbox of twice as many, so that no two
// are neighbours and each is a range of its own.
std::vector<std::uint32_t> scatteredUids(std::uint32_t count)
{
    std::vector<std::uint32_t> uids;
    for (std::uint32_t uid = 2; uid <= 2 * count; uid += 2)
        uids.push_back(uid);
    return uids;
}

struct MoveRun {
    double seconds = 0;
    std::size_t moveCommands = 0;
    std::size_t commands = 0; // every command of the session, the pass before the move included
};

// The commands of the server's log of what clients sent ("<time> <tag> <command>" a line),
// without time and tag.
std::vector<std::string> loggedCommands(const std::string& rawlog)
{
    std::vector<std::string> commands;
    std::size_t start = 0;
    while (start < rawlog.size()) {
        const std::size_t end = std::min(rawlog.find('\n', start), rawlog.size());
        const std::string line = rawlog.substr(start, end - start);
        start = end + 1;
        const std::size_t tag = line.find(' ');
        const std::size_t command = tag == std::string::npos ? std::string::npos : line.find(' ', tag + 1);
        if (command != std::string::npos)
            commands.push_back(line.substr(command + 1));
    }
    return commands;
}

// Our move of the scattered messages, after a pass has read the mailbox (not timed): the
// session reads them again before it moves them, as a check does.
MoveRun ourMove(const DovecotServer& server, std::span<const std::uint32_t> uids)
{
    const quellix::imap::SessionOptions options = sessionOptionsFor(server);
    MoveRun run;
    {
        quellix::imap::ImapSession session(options);
        std::vector<quellix::imap::FetchedHeader> judged;
        for (quellix::imap::FetchedHeader& header : session.fetchHeaders(0))
            if (std::binary_search(uids.begin(), uids.end(), header.uid))
                judged.push_back(std::move(header));
        const auto start = std::chrono::steady_clock::now();
        const quellix::imap::TrashMove moved = session.moveToTrash(judged);
        run.seconds = secondsSince(start);
        if (moved.moved.size() != uids.size()) {
            std::fprintf(stderr, "our move took %zu of %zu messages: %s\n", moved.moved.size(), uids.size(),
                         moved.whyKept.c_str());
            std::exit(1);
        }
    }
    const std::vector<std::string> commands = loggedCommands(server.clientCommands());
    run.commands = commands.size();
    run.moveCommands = static_cast<std::size_t>(std::count_if(commands.begin(), commands.end(),
                                                              [](const std::string& command) {
                                                                  return command.starts_with("UID MOVE");
                                                              }));
    return run;
}

// imaplib moving the same messages in the fewest UID MOVE commands of at most 8,000 bytes,
// after a fetch of every envelope (not timed), timed inside Python.
MoveRun pythonMove(const DovecotServer& server, std::span<const std::uint32_t> uids)
{
    std::string list;
    for (const std::uint32_t uid : uids)
        list += (list.empty() ? "" : ",") + std::to_string(uid);
    const std::string script = "import imaplib, time\n" + pythonLogin(server) +
                               "imap.uid('FETCH', '1:*', '(UID ENVELOPE)')\n"
                               "limit = 8000 - len('A0001 UID MOVE  Trash\\r\\n')\n"
                               "sets, current = [], ''\n"
                               "for uid in [" +
                               list +
                               "]:\n"
                               "    longer = current + ',' + str(uid) if current else str(uid)\n"
                               "    if len(longer) > limit:\n"
                               "        sets.append(current)\n"
                               "        longer = str(uid)\n"
                               "    current = longer\n"
                               "sets.append(current)\n"
                               "start = time.perf_counter()\n"
                               "for one in sets:\n"
                               "    kind, data = imap.uid('MOVE', one, 'Trash')\n"
                               "    assert kind == 'OK', data\n"
                               "elapsed = time.perf_counter() - start\n"
                               "imap.logout()\n"
                               "print(len(sets), elapsed)\n";
    const quellix::test::CommandOutput run = quellix::test::commandOutput({"python3", "-c", script});
    MoveRun result;
    if (run.exitCode != 0 || std::sscanf(run.text.c_str(), "%zu %lf", &result.moveCommands, &result.seconds) != 2) {
        std::fprintf(stderr, "imaplib's move failed: %s\n", run.text.c_str());
        std::exit(1);
    }
    result.commands = result.moveCommands;
    return result;
}

double median(std::vector<double> values);

// Our decoding alone: the titles and senders of `count` messages' fields, as a pass makes
// them after the fetch, timed over the whole set `repetitions` times.
int measureDecoding(int count, int repetitions)
{
    std::vector<HeaderFields> fields;
    for (int n = 1; n <= count; ++n)
        fields.push_back(generatedFields(n));
    std::vector<double> times;
    std::size_t bytes = 0;
    for (int run = 0; run < repetitions; ++run) {
        const auto start = std::chrono::steady_clock::now();
        bytes = 0;
        for (const HeaderFields& field : fields)
            bytes += quellix::imap::titleFromSubject(field.subject).size() +
                     quellix::imap::senderFromFrom(field.from).size();
        times.push_back(secondsSince(start));
    }
    std::printf("titles and senders of %d messages (%zu bytes): median %.2f ms of %d runs\n", count, bytes,
                median(times) * 1000, repetitions);
    return 0;
}

// Each side on a fresh server of 4,000 messages, turn about.
int measureMove(int repetitions)
{
    const std::vector<std::string> mailbox = generatedMailbox(4000);
    const std::vector<std::uint32_t> uids = scatteredUids(2000);
    std::vector<double> ours;
    std::vector<double> python;
    MoveRun lastOurs;
    MoveRun lastPython;
    for (int run = 0; run < repetitions; ++run) {
        {
            DovecotServer server;
            server.addMessages("INBOX", mailbox);
            lastOurs = ourMove(server, uids);
            ours.push_back(lastOurs.seconds);
        }
        DovecotServer server;
        server.addMessages("INBOX", mailbox);
        lastPython = pythonMove(server, uids);
        python.push_back(lastPython.seconds);
    }
    const double a = median(ours);
    const double b = median(python);
    std::printf("2,000 scattered of 4,000 messages moved to the Trash, medians of %d runs\n", repetitions);
    std::printf(
        "ours %7.1f ms, %zu UID MOVE (%zu commands in the session)   imaplib %7.1f ms, %zu UID MOVE   ours/imaplib %.2f\n",
        a * 1000, lastOurs.moveCommands, lastOurs.commands, b * 1000, lastPython.moveCommands, a / b);
    return 0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void report(const char* what, const std::vector<double>& ours, const std::vector<double>& python)
{
    const double a = median(ours);
    const double b = median(python);
    std::printf("%-38s ours %7.1f ms   imaplib %7.1f ms   ours/imaplib %.2f\n", what, a * 1000, b * 1000, a / b);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "--decode")
        return measureDecoding(argc > 2 ? std::atoi(argv[2]) : 10000, argc > 3 ? std::atoi(argv[3]) : 21);
    const std::string why = DovecotServer::unavailable();
    if (!why.empty()) {
        std::fprintf(stderr, "no Dovecot to measure against: %s\n", why.c_str());
        return 1;
    }
    if (argc > 1 && std::string(argv[1]) == "--move")
        return measureMove(argc > 2 ? std::atoi(argv[2]) : 5);
    if (argc > 1 && std::string(argv[1]) == "--memory")
        return measureMemory(argc > 2 ? std::atoi(argv[2]) : 100000);
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int repetitions = argc > 2 ? std::atoi(argv[2]) : 5;
    const std::vector<std::string> mailbox = generatedMailbox(count);
    const auto expected = static_cast<std::size_t>(count);

    // Cold: a fresh server whose mailbox nobody has read, so Dovecot reads every file and
    // fills its cache during the pass, as on the first pass over a new account.
    std::vector<double> oursCold;
    std::vector<double> pythonCold;
    for (int run = 0; run < repetitions; ++run) {
        std::size_t judged = 0;
        {
            DovecotServer server;
            server.addMessages("INBOX", mailbox);
            oursCold.push_back(ourPass(server, judged));
        }
        if (judged != expected) {
            std::fprintf(stderr, "our pass judged %zu of %zu messages\n", judged, expected);
            return 1;
        }
        DovecotServer server;
        server.addMessages("INBOX", mailbox);
        pythonCold.push_back(pythonPass(server, expected));
    }

    // Warm: the same server after each side has read the mailbox once, turn about.
    DovecotServer server;
    server.addMessages("INBOX", mailbox);
    std::size_t judged = 0;
    ourPass(server, judged);
    pythonPass(server, expected);
    std::vector<double> oursWarm;
    std::vector<double> pythonWarm;
    for (int run = 0; run < repetitions; ++run) {
        oursWarm.push_back(ourPass(server, judged));
        pythonWarm.push_back(pythonPass(server, expected));
    }

    std::printf("%d messages, medians of %d runs\n", count, repetitions);
    report("first pass, fresh server", oursCold, pythonCold);
    report("pass over a mailbox read before", oursWarm, pythonWarm);
    return 0;
}
