// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/rules_tool.h"

#include "checking/classification.h"
#include "mailpage/page_scanners.h"
#include "platform/file_io.h"
#include "platform/io_error.h"
#include "rules/rule_file.h"
#include "rules/rule_lists.h"
#include "text/text_escape.h"
#include "text/utf8_cut.h"

#include <algorithm>
#include <cerrno>
#include <istream>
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
    "       quellix-rules --help | --version\n"
    "\n"
    "A rule line is \"exact\" or \"contains\", a TAB, and the text; in every printed text\n"
    "a backslash, TAB, CR and LF are written \\\\, \\t, \\r and \\n.\n"
    "export refuses a file that ends in a piece of a record; --lenient exports its whole\n"
    "records. import refuses an empty input; --allow-empty empties FILE.dat with it.\n";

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
        out << (entry.exact ? "exact" : "contains") << '\t' << text::escapeText(entry.text) << '\n';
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
    auto text = text::unescapeText(line.substr(tab + 1));
    if (!text)
        throw std::runtime_error(where + "the text holds a raw TAB or CR, or an escape other "
                                         "than \\\\, \\t, \\r and \\n");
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
        out << text::escapeText(item) << '\n';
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

void checkPage(const std::string& folder, const std::string& pagePath, bool runCommand,
               std::ostream& out)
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

    const std::string page = readExistingFile(pagePath);
    const auto titles = mailpage::extractTitles(page);
    const auto senders = mailpage::extractSenders(page);
    const checking::RuleMatcher matcher(lists);
    // The page load ends a stage at its first match; the "Run" button looks further.
    const bool partialEndsStage = !runCommand;
    for (std::size_t n = 0; n < titles.size(); ++n) {
        // A page with fewer sender cells than titles gives the later titles no sender.
        const std::string_view sender = n < senders.size() ? std::string_view(senders[n]) : "";
        const auto verdict = matcher.classify(titles[n], sender, partialEndsStage);
        const char* outcome = verdict.isSpam ? "spam" : verdict.isUnknown() ? "unknown" : "not-spam";
        out << n << '\t' << outcome << '\t' << text::escapeText(sender) << '\t' << text::escapeText(titles[n])
            << '\t' << text::escapeText(verdict.ruleText) << '\n';
    }
}

void run(const CommandLine& line, std::istream& in, std::ostream& out, std::ostream& err)
{
    const auto& operands = line.operands;
    if (line.command == "export")
        exportRules(operands[0], line.has("--lenient"), out);
    else if (line.command == "import")
        importRules(operands[0], line.has("--allow-empty"), in, err);
    else if (line.command == "scan")
        scanPage(operands[0], operands[1], out);
    else
        checkPage(operands[0], operands[1], line.has("--run"), out);
}

} // namespace

int runRulesTool(std::span<const std::string> args, std::istream& in, std::ostream& out,
                 std::ostream& err)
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
        run(parseCommandLine(args), in, out, err);
        out.flush();
        if (out)
            return 0;
        err << "quellix-rules: the output could not be written\n";
        return 2;
    } catch (const UsageError& error) {
        err << "quellix-rules: " << error.what() << '\n' << kUsage;
    } catch (const std::exception& error) {
        err << "quellix-rules: " << error.what() << '\n';
    }
    return 2;
}

} // namespace quellix::tool
