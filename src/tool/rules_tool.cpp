// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/rules_tool.h"

#include "checking/classification.h"
#include "imap/account_address.h"
#include "imap/header_text.h"
#include "imap/imap_session.h"
#include "mailpage/layout_reading.h"
#include "mailpage/page_scanners.h"
#include "mailpage/page_tree.h"
#include "platform/file_io.h"
#include "platform/io_error.h"
#include "platform/running_copy_mark.h"
#include "platform/runtime_folder.h"
#include "rules/rule_file.h"
#include "rules/rule_lists.h"
#include "text/text_escape.h"
#include "text/utf8_cut.h"
#include "tool/password_input.h"
#include "tool/tool_sign_in.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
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
    "       quellix-rules scan titles|senders|contacts [--layout NAME] PAGE\n"
    "       quellix-rules check [--run] [--layout NAME] FOLDER PAGE\n"
    "       quellix-rules imap-check [--run] [--delete] [--oauth PROVIDER [--no-browser]]\n"
    "                                FOLDER URL\n"
    "       quellix-rules --help | --version\n"
    "\n"
    "A rule line is \"exact\" or \"contains\", a TAB, and the text; in every printed text\n"
    "a backslash, TAB, CR and LF are written \\\\, \\t, \\r and \\n, and any other control\n"
    "character as \\x and its two hex digits (\\x1B for ESC).\n"
    "export refuses a file that ends in a piece of a record; --lenient exports its whole\n"
    "records. import refuses an empty input; --allow-empty empties FILE.dat with it. A\n"
    "Quellix running with FILE.dat's folder reads the file again; import says so on the\n"
    "standard error.\n"
    "scan and check read a saved page through the first site layout whose inbox it is, else\n"
    "as a classic page; --layout names the reading (a layout file's name without .json, or\n"
    "classic). On a layout's page they print one line per shown row, and check the sender's\n"
    "address as a last column where the row shows one. Without --layout, a\n"
    "page that is no layout's inbox and where the classic scanners find nothing ends them\n"
    "with status 1 and \"no messages found\" on the standard error, nothing on the output.\n"
    "Layout files are read from the folders in QUELLIX_LAYOUTS (separated by ':'), else\n"
    "from the program's layouts and $XDG_DATA_HOME/quellix/layouts.\n"
    "imap-check reads the mailbox at URL (imaps://USER@HOST[:PORT]/MAILBOX, or imap:// for\n"
    "STARTTLS), printing the sender's From address as a last column, with the password in\n"
    "QUELLIX_IMAP_PASSWORD or on the first line of the standard input, which a terminal\n"
    "asks for without showing it; --delete moves the spam to the Trash, only as long as the\n"
    "server still shows it as judged (else it stays and the status is 2). With --oauth it\n"
    "signs in instead through PROVIDER (the id of a provider file with \"oauth2\", from the\n"
    "program's providers and\n"
    "$XDG_DATA_HOME/quellix/providers): it prints the address to sign in at on the standard\n"
    "error, opens it with xdg-open unless --no-browser is given, waits up to 5 minutes for\n"
    "the browser's return to 127.0.0.1, and authenticates with the provider's SASL\n"
    "mechanism. QUELLIX_IMAP_ACCESS_TOKEN gives an access token to use without signing in\n"
    "(XOAUTH2, or PROVIDER's mechanism with --oauth). No token is ever printed.\n"
    "QUELLIX_IMAP_FINGERPRINT accepts a server certificate the system does not trust, by\n"
    "its SHA-256 fingerprint. Each command to the server may take 30 s, the whole run 30\n"
    "minutes.\n";

constexpr const char* kPasswordVariable = "QUELLIX_IMAP_PASSWORD";
constexpr const char* kFingerprintVariable = "QUELLIX_IMAP_FINGERPRINT";
// How long imap-check may talk with the server in all: far more than the largest mailbox
// takes, so that a server dripping its answers cannot keep the tool for ever.
constexpr std::chrono::minutes kImapCheckLimit{30};

// What each command takes: its operands, named as the usage names them, its options, and its
// options that take a value ("--layout NAME" or "--layout=NAME").
struct CommandForm {
    std::string_view name;
    std::vector<std::string_view> operands;
    std::vector<std::string_view> options;
    std::vector<std::string_view> valueOptions = {};
};

const std::vector<CommandForm> kCommands = {
    {"export", {"FILE.dat"}, {"--lenient"}},
    {"import", {"FILE.dat"}, {"--allow-empty"}},
    {"scan", {"titles|senders|contacts", "PAGE"}, {}, {"--layout"}},
    {"check", {"FOLDER", "PAGE"}, {"--run"}, {"--layout"}},
    {"imap-check", {"FOLDER", "URL"}, {"--run", "--delete", "--no-browser"}, {"--oauth"}},
};

// The layout name that reads a page with the classic scanners.
constexpr std::string_view kClassicLayout = "classic";

struct CommandLine {
    std::string_view command;
    std::vector<std::string> operands;
    std::vector<std::string> options;
    std::vector<std::pair<std::string, std::string>> values;

    bool has(std::string_view option) const
    {
        return std::find(options.begin(), options.end(), option) != options.end();
    }

    std::optional<std::string> value(std::string_view option) const
    {
        const auto found = std::find_if(values.begin(), values.end(), [&](const auto& v) { return v.first == option; });
        return found == values.end() ? std::nullopt : std::optional(found->second);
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
        throw UsageError(std::string(isOption(args[0]) ? "unknown option" : "unknown command") + " \"" + args[0] +
                         "\"");
    }
    CommandLine line{form->name, {}, {}, {}};
    const std::string where = std::string(form->name) + ": ";
    bool optionsEnded = false;
    for (std::size_t n = 1; n < args.size(); ++n) {
        const std::string& argument = args[n];
        const std::string_view name = std::string_view(argument).substr(0, argument.find('='));
        const bool takesValue = std::find(form->valueOptions.begin(), form->valueOptions.end(), name) !=
                                form->valueOptions.end();
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && takesValue) {
            if (line.value(name))
                throw UsageError(where + std::string(name) + " is given twice");
            if (name.size() == argument.size() && n + 1 == args.size())
                throw UsageError(where + std::string(name) + " needs a value");
            std::string value = name.size() < argument.size() ? argument.substr(name.size() + 1) : args[++n];
            if (value.empty())
                throw UsageError(where + std::string(name) + " needs a value");
            line.values.emplace_back(name, std::move(value));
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
        throw FileError(path + ": " + std::to_string(bytes.size()) + " bytes are not a whole number of " +
                        std::to_string(kRuleRecordSize) + "-byte records (" + std::to_string(over) + " bytes over " +
                        std::to_string(records) + " records); --lenient exports the " + std::to_string(records));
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

// A Quellix that runs with its rule files in the folder of `path`, found by the mark it holds
// beside its lock, takes the import as a change on disk: it reads the file again, and its
// window shows the imported list. The user is told, and the import goes on.
void warnOfRunningQuellix(const std::string& path, std::ostream& err)
{
    const std::optional<std::string> running = runningCopyFolder(existingUserRuntimeFolder());
    if (!running)
        return;
    const std::filesystem::path file(path);
    const std::string name = file.filename().string();
    const bool ruleFile = std::any_of(kAllRuleLists.begin(), kAllRuleLists.end(),
                                      [&name](RuleListId id) { return ruleFileName(id) == name; });
    std::error_code failed;
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    if (!ruleFile || !std::filesystem::equivalent(folder, *running, failed))
        return;
    err << "quellix-rules: Quellix is running with its rule files in \"" << text::escapeControlText(*running)
        << "\": it reads " << text::escapeControlText(name) << " again and shows the imported list\n";
}

void importRules(const std::string& path, bool allowEmpty, std::istream& in, std::ostream& err)
{
    // An input of no bytes at all is most often a mistake (a redirect from the wrong file,
    // or from /dev/null) rather than a wish to empty the list.
    if (in.peek() == std::istream::traits_type::eof() && !allowEmpty)
        throw std::runtime_error("the input is empty, so " + path + " is left as it is; --allow-empty empties it");
    RuleList list;
    std::vector<std::string> cuts;
    std::string line;
    for (std::size_t number = 1; std::getline(in, line); ++number) {
        list.push_back(parseRuleLine(line, number));
        const std::string& text = list.back().text;
        if (text.size() > kRuleTextMax) {
            cuts.push_back("line " + std::to_string(number) + ": the text is " + std::to_string(text.size()) +
                           " bytes long and is cut to its first " +
                           std::to_string(text::cutWithoutSplittingUtf8(text, kRuleTextMax).size()));
        }
    }
    warnOfRunningQuellix(path, err);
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

// A layout file's problem, or a warning about the page: told, but the command goes on.
void warn(std::ostream& err, std::string_view warning)
{
    err << "quellix-rules: " << text::escapeControlText(warning) << '\n';
}

// The messages of a saved page, as one reading gives them.
struct PageMessages {
    std::vector<std::string> titles;
    std::vector<std::string> senders; // per row on a layout's page; the sender cells on a classic one
    // Per row where the layout shows the sender's address (empty where a row shows none); none
    // on a classic page.
    std::vector<std::string> senderAddresses = {};
};

// Why a page holds no messages that a command could print: status 1, not an error of the
// command line or of a file.
class NoMessages : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

PageMessages classicMessages(const std::string& page)
{
    return {mailpage::extractTitles(page), mailpage::extractSenders(page)};
}

PageMessages rowMessages(const mailpage::PageTree& tree, const mailpage::SiteLayout& layout)
{
    PageMessages messages;
    for (mailpage::LayoutRow& row : mailpage::readLayoutRows(tree, layout)) {
        messages.titles.push_back(std::move(row.title));
        messages.senders.push_back(std::move(row.sender));
        messages.senderAddresses.push_back(std::move(row.senderAddress));
    }
    return messages;
}

std::string knownLayoutNames(const std::vector<mailpage::SiteLayout>& layouts)
{
    std::string names(kClassicLayout);
    for (const mailpage::SiteLayout& layout : layouts)
        names += ", " + layout.name;
    return names;
}

// Reads the page through the layout named `layoutName`, or, without one, through the first
// layout whose inbox it is, else as a classic page. A page no reading knows throws NoMessages.
PageMessages readPage(const std::string& path, const std::optional<std::string>& layoutName,
                      const LayoutSource& layoutSource, std::ostream& err)
{
    const std::string page = readExistingFile(path);
    if (layoutName == kClassicLayout)
        return classicMessages(page);
    const mailpage::LayoutCatalog known = layoutSource();
    for (const mailpage::LayoutProblem& problem : known.problems)
        warn(err, problem.path + ": " + problem.reason);
    const mailpage::PageTree tree(page);
    if (!tree.complete())
        warn(err, path + ": the page is too large to be read whole; its start is read");
    using State = mailpage::PageRecognition::State;
    if (layoutName) {
        const auto named = std::find_if(known.layouts.begin(), known.layouts.end(),
                                        [&](const mailpage::SiteLayout& l) { return l.name == *layoutName; });
        if (named == known.layouts.end())
            throw std::runtime_error("no layout \"" + *layoutName + "\"; known: " + knownLayoutNames(known.layouts));
        // Recognised only to warn when the page is not the named layout's inbox.
        const auto recognition = mailpage::recognise(tree, known.layouts);
        const std::size_t index = static_cast<std::size_t>(named - known.layouts.begin());
        if (recognition.state != State::Inbox || recognition.layout != index)
            warn(err, path + ": the page is not recognised as the inbox of \"" + *layoutName +
                          "\"; its rows are read all the same");
        return rowMessages(tree, *named);
    }
    const auto recognition = mailpage::recognise(tree, known.layouts);
    if (recognition.state == State::Inbox)
        return rowMessages(tree, known.layouts[recognition.layout]);
    if (recognition.state == State::SignedOut)
        throw NoMessages("no messages found: the page asks to sign in to \"" + known.layouts[recognition.layout].name +
                         "\"");
    PageMessages classic = classicMessages(page);
    if (classic.titles.empty() && classic.senders.empty())
        throw NoMessages("no messages found: the page is not in a known layout");
    return classic;
}

void scanPage(const std::string& what, const std::string& path, const std::optional<std::string>& layoutName,
              const LayoutSource& layoutSource, std::ostream& out, std::ostream& err)
{
    if (what != "titles" && what != "senders" && what != "contacts")
        throw UsageError("scan: expected titles, senders or contacts, not \"" + what + "\"");
    if (what == "contacts") {
        // The contacts page is the classic site's alone.
        if (layoutName && *layoutName != kClassicLayout)
            throw UsageError("scan: contacts are read from classic pages only, not through \"" + *layoutName + "\"");
        printLines(mailpage::extractContactNames(readExistingFile(path)), out);
        return;
    }
    const PageMessages messages = readPage(path, layoutName, layoutSource, err);
    printLines(what == "titles" ? messages.titles : messages.senders, out);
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
// the deciding rule, and last the sender's address where the source shows one, so that a line
// without one reads as it always did.
void printVerdict(std::ostream& out, const std::string& message, const checking::Classification& verdict,
                  std::string_view sender, std::string_view title, std::string_view senderAddress = {})
{
    const char* outcome = verdict.isSpam ? "spam" : verdict.isUnknown() ? "unknown" : "not-spam";
    out << message << '\t' << outcome << '\t' << text::escapeControlText(sender) << '\t'
        << text::escapeControlText(title) << '\t' << text::escapeControlText(verdict.ruleText);
    if (!senderAddress.empty())
        out << '\t' << text::escapeControlText(senderAddress);
    out << '\n';
}

// "--run" judges as the "Run" command does; without it, as the check of a page load.
checking::PartialMatch partialMatchFor(bool runCommand)
{
    return runCommand ? checking::PartialMatch::GivesWayToLater : checking::PartialMatch::EndsStage;
}

void checkPage(const std::string& folder, const std::string& pagePath, bool runCommand,
               const std::optional<std::string>& layoutName, const LayoutSource& layoutSource, std::ostream& out,
               std::ostream& err)
{
    const RuleLists lists = loadRuleFolder(folder);
    const auto [titles, senders, senderAddresses] = readPage(pagePath, layoutName, layoutSource, err);
    const checking::RuleMatcher matcher(lists);
    // The page load ends a stage at its first match; the "Run" button looks further.
    const checking::PartialMatch partialMatch = partialMatchFor(runCommand);
    for (std::size_t n = 0; n < titles.size(); ++n) {
        // A classic page with fewer sender cells than titles gives the later titles no
        // sender; a layout's row has its own.
        const std::string_view sender = n < senders.size() ? std::string_view(senders[n]) : "";
        const std::string_view address = n < senderAddresses.size() ? std::string_view(senderAddresses[n]) : "";
        printVerdict(out, std::to_string(n), matcher.classify(titles[n], sender, partialMatch, address), sender,
                     titles[n], address);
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
void checkMailbox(const CommandLine& line, std::istream& in, int inputDescriptor, std::ostream& out, std::ostream& err)
{
    const std::string& folder = line.operands[0];
    const bool runCommand = line.has("--run");
    const bool deleteSpam = line.has("--delete");
    const std::optional<std::string> providerId = line.value("--oauth");
    if (line.has("--no-browser") && !providerId)
        throw UsageError("imap-check: --no-browser goes with --oauth");
    imap::SessionOptions options;
    try {
        options.address = imap::parseAccountUrl(line.operands[1]);
    } catch (const imap::AddressError& error) {
        throw UsageError("imap-check: " + std::string(error.what()));
    }
    const RuleLists lists = loadRuleFolder(folder);
    if (std::optional<ToolToken> token = toolToken(options.address, providerId, !line.has("--no-browser"), err)) {
        options.authentication = token->mechanism;
        options.accessToken = std::move(token->accessToken);
    } else {
        options.password = imapPassword(options.address, in, inputDescriptor);
    }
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
            const std::string senderAddress = imap::senderAddressFromFrom(header.from);
            const auto verdict = matcher.classify(title, sender, partialMatchFor(runCommand), senderAddress);
            printVerdict(out, std::to_string(header.uid), verdict, sender, title, senderAddress);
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

void run(const CommandLine& line, std::istream& in, int inputDescriptor, std::ostream& out, std::ostream& err,
         const LayoutSource& layoutSource)
{
    const auto& operands = line.operands;
    if (line.command == "export")
        exportRules(operands[0], line.has("--lenient"), out);
    else if (line.command == "import")
        importRules(operands[0], line.has("--allow-empty"), in, err);
    else if (line.command == "scan")
        scanPage(operands[0], operands[1], line.value("--layout"), layoutSource, out, err);
    else if (line.command == "check")
        checkPage(operands[0], operands[1], line.has("--run"), line.value("--layout"), layoutSource, out, err);
    else
        checkMailbox(line, in, inputDescriptor, out, err);
}

} // namespace

int runRulesTool(std::span<const std::string> args, std::istream& in, std::ostream& out, std::ostream& err,
                 int inputDescriptor, const LayoutSource& layoutSource)
{
    // "--help" anywhere before the end of the options, so that a command that does not work
    // out can be asked about by adding it.
    const auto optionsEnd = std::find(args.begin(), args.end(), "--");
    if (std::find(args.begin(), optionsEnd, "--help") != optionsEnd || (args.size() == 1 && args[0] == "-h")) {
        out << kUsage;
        return 0;
    }
    if (args.size() == 1 && args[0] == "--version") {
        out << "quellix-rules " QUELLIX_VERSION "\n";
        return 0;
    }
    try {
        run(parseCommandLine(args), in, inputDescriptor, out, err, layoutSource);
        out.flush();
        if (out)
            return 0;
        err << "quellix-rules: the output could not be written\n";
        return 2;
    } catch (const NoMessages& nothing) {
        out.flush();
        err << "quellix-rules: " << text::escapeControlText(nothing.what()) << '\n';
        return 1;
    } catch (const UsageError& error) {
        err << "quellix-rules: " << text::escapeControlText(error.what()) << '\n' << kUsage;
    } catch (const std::exception& error) {
        // A server's answer or a file's name is part of some messages.
        err << "quellix-rules: " << text::escapeControlText(error.what()) << '\n';
    }
    return 2;
}

} // namespace quellix::tool
