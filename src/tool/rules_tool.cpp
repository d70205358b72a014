// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/rules_tool.h"

#include "checking/classification.h"
#include "imap/account_address.h"
#include "imap/header_text.h"
#include "imap/imap_session.h"
#include "mailpage/page_scanners.h"
#include "platform/file_io.h"
#include "platform/io_error.h"
#include "rules/rule_file.h"
#include "rules/rule_lists.h"
#include "tool/password_input.h"
#include "text/text_escape.h"
#include "text/utf8_cut.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <istream>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace quellix::tool {
namespace {

constexpr const char* kUsage =
    "usage: quellix-rules export [--lenient] FILE.dat\n"
    "       quellix-rules import [--allow-empty] FILE.dat < LINES\n"
    "       quellix-rules scan titles|senders|contacts PAGE\n"
    "       quellix-rules check [--run] FOLDER PAGE\n"
    "       quellix-rules imap-check [--run] [--delete] FOLDER URL\n"
    "       quellix-rules --help | --version\n"
    "\n"
    "A rule line is \"exact\" or \"contains\", a TAB, and the text; in every printed text\n"
    "a backslash, TAB, CR and LF are written \\\\, \\t, \\r and \\n, and any other control\n"
    "character as \\x and its two hex digits (\\x1B for ESC).\n"
    "export refuses a file that ends in a piece of a record; --lenient exports its whole\n"
    "records. import refuses an empty input; --allow-empty empties FILE.dat with it.\n"
    "imap-check reads the mailbox at URL (imaps://USER@HOST[:PORT]/MAILBOX, or imap:// for\n"
    "STARTTLS) with the password in QUELLIX_IMAP_PASSWORD or on the first line of the\n"
    "standard input, which a terminal asks for without showing it; --delete moves the spam\n"
    "to the Trash, only as long as the server still shows it as judged (else it stays and\n"
    "the status is 2). QUELLIX_IMAP_FINGERPRINT accepts a server certificate the system\n"
    "does not trust, by its SHA-256 fingerprint. Each command to the server may take 30 s,\n"
    "the whole run 30 minutes.\n";

constexpr const char* kPasswordVariable = "QUELLIX_IMAP_PASSWORD";
constexpr const char* kFingerprintVariable = "QUELLIX_IMAP_FINGERPRINT";
// How long imap-check may talk with the server in all: far more than the largest mailbox
// takes, so that a server dripping its answers cannot keep the tool for ever.
constexpr std::chrono::minutes kImapCheckLimit{30};

// What each command takes: its operands, named as the usage names them, and its options.
struct CommandForm {
    std::string_view name;
    std::vector<std::string_view> operands;
    std::vector<std::string_view> options;
};

const std::vector<CommandForm> kCommands = {
    {"export", {"FILE.dat"}, {"--lenient"}},
    {"import", {"FILE.dat"}, {"--allow-empty"}},
    {"scan", {"titles|senders|contacts", "PAGE"}, {}},
    {"check", {"FOLDER", "PAGE"}, {"--run"}},
    {"imap-check", {"FOLDER", "URL"}, {"--run", "--delete"}},
};

struct CommandLine {
    std::string_view command;
    std::vector<std::string> operands;
    std::vector<std::string> options;

    bool has(std::string_view option) const
    {
        return std::find(options.begin(), options.end(), option) != options.end();
    }
};

// A command line that does not fit: the usage is printed with the message.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An error in a file the command was given, named with its path.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string readExistingFile(const std::string& path)
{
    try {
        auto file = readWholeFile(path, ReadAccess::ReadOnly);
        if (!file)
            throwFileError(ENOENT);
        if (file->errnoValue)
            throwFileError(*file->errnoValue);
        return std::move(file->bytes);
    } catch (const IoError& error) {
        throw FileError(path + ": " + error.what());
    }
}

bool isOption(std::string_view argument)
{
    return argument.size() > 1 && argument.front() == '-';
}

// Splits `args` into the command, its operands and its options, in any order; "--" ends the
// options, for a file whose name begins with "-". Whatever does not fit the command's form is
// named in a UsageError.
CommandLine parseCommandLine(std::span<const std::string> args)
{
    if (args.empty())
        throw UsageError("no command given");
    const auto form = std::find_if(kCommands.begin(), kCommands.end(),
                                   [&](const CommandForm& f) { return f.name == args[0]; });
    if (form == kCommands.end()) {
        throw UsageError(std::string(isOption(args[0]) ? "unknown option" : "unknown command") +
                         " \"" + args[0] + "\"");
    }
    CommandLine line{form->name, {}, {}};
    const std::string where = std::string(form->name) + ": ";
    bool optionsEnded = false;
    for (const std::string& argument : args.subspan(1)) {
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && isOption(argument)) {
            if (std::find(form->options.begin(), form->options.end(), argument) == form->options.end())
                throw UsageError(where + "unknown option \"" + argument + "\"");
            line.options.push_back(argument);
        } else if (line.operands.size() == form->operands.size()) {
            throw UsageError(where + "unexpected argument \"" + argument + "\"");
        } else {
            line.operands.push_back(argument);
        }
    }
    if (line.operands.size() < form->operands.size())
        throw UsageError(where + std::string(form->operands[line.operands.size()]) + " is missing");
    return line;
}

// A list for `check`: a file the folder does not hold is an empty list.
RuleList loadRules(const std::string& path)
{
    RuleList list;
    try {
        loadRuleFile(list, path, ReadAccess::ReadOnly);
    } catch (const IoError& error) {
        throw FileError(path + ": " + error.what());
    }
    return list;
}

void exportRules(const std::string& path, bool lenient, std::ostream& out)
{
    const std::string bytes = readExistingFile(path);
    const std::size_t records = bytes.size() / kRuleRecordSize;
    // A piece of a record at the end is what a cut copy or a file that is no rule file
    // looks like; the list it would export is then not the whole of what the file holds.
    if (const std::size_t over = bytes.size() % kRuleRecordSize; over != 0 && !lenient) {
        throw FileError(path + ": " + std::to_string(bytes.size()) +
                        " bytes are not a whole number of " + std::to_string(kRuleRecordSize) +
                        "-byte records (" + std::to_string(over) + " bytes over " +
                        std::to_string(records) + " records); --lenient exports the " +
                        std::to_string(records));
    }
    RuleList list;
    appendRuleRecords(list, bytes);
    for (const RuleEntry& entry : list)
        out << (entry.exact ? "exact" : "contains") << '\t' << text::escapeControlText(entry.text) << '\n';
}

RuleEntry parseRuleLine(std::string_view line, std::size_t number)
{
    if (line.ends_with('\r')) // a file edited on Windows
        line.remove_suffix(1);
    const auto tab = line.find('\t');
    const std::string_view kind = line.substr(0, tab);
    const auto where = "line " + std::to_string(number) + ": ";
    if (tab == std::string_view::npos || (kind != "exact" && kind != "contains"))
        throw std::runtime_error(where + "expected \"exact\" or \"contains\", a TAB and the text");
    auto text = text::unescapeControlText(line.substr(tab + 1));
    if (!text)
        throw std::runtime_error(where + "the text holds a raw TAB or CR, or an escape other "
                                         "than \\\\, \\t, \\r, \\n and \\xHH");
    return {std::move(*text), kind == "exact"};
}

void importRules(const std::string& path, bool allowEmpty, std::istream& in, std::ostream& err)
{
    // An input of no bytes at all is most often a mistake (a redirect from the wrong file,
    // or from /dev/null) rather than a wish to empty the list.
    if (in.peek() == std::istream::traits_type::eof() && !allowEmpty)
        throw std::runtime_error("the input is empty, so " + path +
                                 " is left as it is; --allow-empty empties it");
    RuleList list;
    std::vector<std::string> cuts;
    std::string line;
    for (std::size_t number = 1; std::getline(in, line); ++number) {
        list.push_back(parseRuleLine(line, number));
        const std::string& text = list.back().text;
        if (text.size() > kRuleTextMax) {
            cuts.push_back("line " + std::to_string(number) + ": the text is " +
                           std::to_string(text.size()) + " bytes long and is cut to its first " +
                           std::to_string(text::cutWithoutSplittingUtf8(text, kRuleTextMax).size()));
        }
    }
    try {
        writeRuleFile(list, path);
    } catch (const IoError& error) {
        throw FileError(path + ": " + error.what());
    }
    for (const std::string& cut : cuts)
        err << "quellix-rules: " << cut << '\n';
}

void printLines(const std::vector<std::string>& items, std::ostream& out)
{
    for (const auto& item : items)
        out << text::escapeControlText(item) << '\n';
}

void scanPage(const std::string& what, const std::string& path, std::ostream& out)
{
    using namespace mailpage;
    if (what != "titles" && what != "senders" && what != "contacts")
        throw UsageError("scan: expected titles, senders or contacts, not \"" + what + "\"");
    const std::string page = readExistingFile(path);
    if (what == "titles")
        printLines(extractTitles(page), out);
    else if (what == "senders")
        printLines(extractSenders(page), out);
    else
        printLines(extractContactNames(page), out);
}

// The four lists of the rule files in `folder`, for check and imap-check.
RuleLists loadRuleFolder(const std::string& folder)
{
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0)
        throw FileError(folder + ": " + fileErrorText(errno));
    if (!S_ISDIR(info.st_mode))
        throw FileError(folder + ": not a folder");
    // A folder without any rule file is most likely not the folder that was meant; judging
    // every message unknown there would look like an answer.
    const std::string prefix = folder.ends_with('/') ? folder : folder + "/";
    std::string names;
    bool anyFile = false;
    RuleLists lists;
    for (const RuleListId id : kAllRuleLists) {
        const std::string path = prefix + std::string(ruleFileName(id));
        names += (names.empty() ? "" : ", ") + std::string(ruleFileName(id));
        anyFile = anyFile || fileExists(path);
        lists[id] = loadRules(path);
    }
    if (!anyFile)
        throw FileError(folder + ": holds none of the rule files " + names);
    return lists;
}

// One line of check and imap-check: where the message stands, the outcome, sender, title and
// the deciding rule.
void printVerdict(std::ostream& out, const std::string& message, const checking::Classification& verdict,
                  std::string_view sender, std::string_view title)
{
    const char* outcome = verdict.isSpam ? "spam" : verdict.isUnknown() ? "unknown" : "not-spam";
    out << message << '\t' << outcome << '\t' << text::escapeControlText(sender) << '\t'
        << text::escapeControlText(title) << '\t' << text::escapeControlText(verdict.ruleText) << '\n';
}

void checkPage(const std::string& folder, const std::string& pagePath, bool runCommand,
               std::ostream& out)
{
    const RuleLists lists = loadRuleFolder(folder);
    const std::string page = readExistingFile(pagePath);
    const auto titles = mailpage::extractTitles(page);
    const auto senders = mailpage::extractSenders(page);
    const checking::RuleMatcher matcher(lists);
    // The page load ends a stage at its first match; the "Run" button looks further.
    const bool partialEndsStage = !runCommand;
    for (std::size_t n = 0; n < titles.size(); ++n) {
        // A page with fewer sender cells than titles gives the later titles no sender.
        const std::string_view sender = n < senders.size() ? std::string_view(senders[n]) : "";
        printVerdict(out, std::to_string(n), matcher.classify(titles[n], sender, partialEndsStage), sender,
                     titles[n]);
    }
}

// The password for imap-check: the environment's, else the first line of the standard input
// (without a CR a file edited on Windows leaves), asked for on a terminal. Never printed.
text::SecretText imapPassword(const imap::AccountAddress& address, std::istream& in, int inputDescriptor)
{
    if (const char* password = std::getenv(kPasswordVariable); password != nullptr && *password != '\0')
        return text::SecretText(password);
    std::optional<text::SecretText> line =
        inputDescriptor >= 0
            ? readPasswordLine(inputDescriptor, "Password for " + text::escapeControlText(address.user) + " at " +
                                                    text::escapeControlText(address.host) + ": ")
            : readPasswordLine(in);
    if (!line) {
        throw std::runtime_error(std::string("no password: set ") + kPasswordVariable +
                                 " or give it on the first line of the standard input");
    }
    if (line->view().ends_with('\r'))
        line->pop_back();
    if (line->empty())
        throw std::runtime_error("the password on the first line of the standard input is empty");
    return std::move(*line);
}

// Judges every message of the mailbox, newest first, and with `deleteSpam` moves the spam to
// the Trash. The session's errors name the server.
void checkMailbox(const std::string& folder, const std::string& url, bool runCommand, bool deleteSpam,
                  std::istream& in, int inputDescriptor, std::ostream& out, std::ostream& err)
{
    imap::SessionOptions options;
    try {
        options.address = imap::parseAccountUrl(url);
    } catch (const imap::AddressError& error) {
        throw UsageError("imap-check: " + std::string(error.what()));
    }
    const RuleLists lists = loadRuleFolder(folder);
    options.password = imapPassword(options.address, in, inputDescriptor);
    if (const char* fingerprint = std::getenv(kFingerprintVariable))
        options.acceptedFingerprint = fingerprint;
    try {
        // One deadline for the whole run, however the server keeps each command in its timeout.
        const auto deadline = std::chrono::steady_clock::now() + kImapCheckLimit;
        imap::ImapSession session(options);
        session.setDeadline(deadline);
        const checking::RuleMatcher matcher(lists);
        std::vector<imap::FetchedHeader> spam;
        for (imap::FetchedHeader& header : session.fetchHeaders(0)) {
            const std::string title = imap::titleFromSubject(header.subject);
            const std::string sender = imap::senderFromFrom(header.from);
            const auto verdict = matcher.classify(title, sender, !runCommand);
            printVerdict(out, std::to_string(header.uid), verdict, sender, title);
            if (verdict.isSpam)
                spam.push_back(std::move(header));
        }
        // What was judged is out before anything is moved.
        out.flush();
        if (!session.answerTrouble().empty())
            err << "quellix-rules: " << text::escapeControlText(session.answerTrouble()) << '\n';
        if (!deleteSpam)
            return;
        if (spam.empty()) {
            err << "quellix-rules: no spam to move to the Trash\n";
            return;
        }
        const imap::TrashMove moved = session.moveToTrash(spam);
        if (!moved.moved.empty())
            err << "quellix-rules: moved " << moved.moved.size()
                << (moved.moved.size() == 1 ? " spam message" : " spam messages") << " to \""
                << text::escapeControlText(moved.trashMailbox) << "\"\n";
        // Spam left in the mailbox is a failure of the command: it did not do what was asked.
        if (!moved.kept.empty())
            throw std::runtime_error(moved.whyKept);
    } catch (const imap::UntrustedCertificate& error) {
        // The session's messages name the server; this one also says how to accept it.
        throw std::runtime_error(std::string(error.what()) + " To accept this certificate, set " +
                                 kFingerprintVariable + "=" + error.fingerprint());
    }
}

void run(const CommandLine& line, std::istream& in, int inputDescriptor, std::ostream& out, std::ostream& err)
{
    const auto& operands = line.operands;
    if (line.command == "export")
        exportRules(operands[0], line.has("--lenient"), out);
    else if (line.command == "import")
        importRules(operands[0], line.has("--allow-empty"), in, err);
    else if (line.command == "scan")
        scanPage(operands[0], operands[1], out);
    else if (line.command == "check")
        checkPage(operands[0], operands[1], line.has("--run"), out);
    else
        checkMailbox(operands[0], operands[1], line.has("--run"), line.has("--delete"), in, inputDescriptor, out,
                     err);
}

} // namespace

int runRulesTool(std::span<const std::string> args, std::istream& in, std::ostream& out,
                 std::ostream& err, int inputDescriptor)
{
    // "--help" anywhere before the end of the options, so that a command that does not work
    // out can be asked about by adding it.
    const auto optionsEnd = std::find(args.begin(), args.end(), "--");
    if (std::find(args.begin(), optionsEnd, "--help") != optionsEnd
        || (args.size() == 1 && args[0] == "-h")) {
        out << kUsage;
        return 0;
    }
    if (args.size() == 1 && args[0] == "--version") {
        out << "quellix-rules " QUELLIX_VERSION "\n";
        return 0;
    }
    try {
        run(parseCommandLine(args), in, inputDescriptor, out, err);
        out.flush();
        if (out)
            return 0;
        err << "quellix-rules: the output could not be written\n";
        return 2;
    } catch (const UsageError& error) {
        err << "quellix-rules: " << text::escapeControlText(error.what()) << '\n' << kUsage;
    } catch (const std::exception& error) {
        // A server's answer or a file's name is part of some messages.
        err << "quellix-rules: " << text::escapeControlText(error.what()) << '\n';
    }
    return 2;
}

} // namespace quellix::tool
