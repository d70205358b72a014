// SPDX-License-Identifier: GPL-3.0-or-later
// Judges messages given as lines against four rule lists given as lines, as a mail account's
// check judges a mailbox (with each sender's address), for bench/rules_check_vs_grep.sh:
//
//   quellix_judge_lines SPAM NOT_SPAM FRIENDS NOT_FRIENDS MESSAGES
//
// A rule line is "exact" or "contains", a TAB and the text; a message line is the title, a
// TAB, the sender's name, a TAB and its address. Prints one line per message: spam,
// not-spam or unknown, a TAB and the deciding rule, judged as the "Run" command does.
#include "checking/message_judgement.h"
#include "rules/rule_lists.h"

#include <array>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::string readAll(const char* path)
{
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        throw std::runtime_error(std::string(path) + ": cannot be read");
    std::string bytes;
    char buffer[65536];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        bytes.append(buffer, got);
    std::fclose(file);
    return bytes;
}

std::vector<std::string_view> lines(std::string_view text)
{
    std::vector<std::string_view> out;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        out.push_back(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return out;
}

// The TAB-separated fields of a line.
std::vector<std::string_view> fields(std::string_view line)
{
    std::vector<std::string_view> out;
    for (std::size_t tab; (tab = line.find('\t')) != std::string_view::npos; line.remove_prefix(tab + 1))
        out.push_back(line.substr(0, tab));
    out.push_back(line);
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::cerr << "usage: quellix_judge_lines SPAM NOT_SPAM FRIENDS NOT_FRIENDS MESSAGES\n";
        return 2;
    }
    try {
        quellix::RuleLists lists;
        for (std::size_t l = 0; l < quellix::kAllRuleLists.size(); ++l) {
            const std::string rules = readAll(argv[1 + l]);
            for (const std::string_view line : lines(rules)) {
                const std::vector<std::string_view> rule = fields(line);
                if (rule.size() == 2)
                    lists[quellix::kAllRuleLists[l]].push_back({std::string(rule[1]), rule[0] == "exact"});
            }
        }
        const std::string text = readAll(argv[5]);
        std::vector<quellix::checking::MessageToJudge> messages;
        for (const std::string_view line : lines(text)) {
            const std::vector<std::string_view> message = fields(line);
            if (message.size() == 3)
                messages.push_back({message[0], message[1], message[2]});
        }
        const quellix::checking::MessageJudgement judged =
            quellix::checking::judgeMessages(messages, lists, quellix::checking::PartialMatch::GivesWayToLater);
        std::ostringstream out;
        for (const quellix::checking::LogEntry& decision : judged.decisions)
            out << (decision.isSpam ? "spam\t" : "not-spam\t") << decision.ruleText << '\n';
        for (std::size_t n = 0; n < judged.unknown.size(); ++n)
            out << "unknown\t\n";
        std::cout << out.str();
    } catch (const std::exception& error) {
        std::cerr << "quellix_judge_lines: " << error.what() << '\n';
        return 2;
    }
    return 0;
}
