#include "tool/rules_tool.h"

#include "checking/classification.h"
#include "mailpage/page_scanners.h"
#include "platform/file_io.h"
#include "platform/io_error.h"
#include "rules/rule_file.h"
#include "rules/rule_lists.h"
#include "text/text_escape.h"

#include <cerrno>
#include <istream>
#include <ostream>
#include <stdexcept>
#include <vector>

namespace quellix::tool {
namespace {

constexpr const char* kUsage =
    "usage: quellix-rules export FILE.dat\n"
    "       quellix-rules import FILE.dat < LINES\n"
    "       quellix-rules scan titles|senders|contacts PAGE\n"
    "       quellix-rules check [--run] FOLDER PAGE\n"
    "\n"
    "A rule line is \"exact\" or \"contains\", a TAB, and the text; in every printed text\n"
    "a backslash, TAB, CR and LF are written \\\\, \\t, \\r and \\n.\n";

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

RuleList loadRules(const std::string& path, bool missingIsEmpty)
{
    if (!missingIsEmpty && !fileExists(path))
        throw FileError(path + ": File not found");
    RuleList list;
    try {
        loadRuleFile(list, path, ReadAccess::ReadOnly);
    } catch (const IoError& error) {
        throw FileError(path + ": " + error.what());
    }
    return list;
}

void exportRules(const std::string& path, std::ostream& out)
{
    for (const RuleEntry& entry : loadRules(path, false))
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

void importRules(const std::string& path, std::istream& in)
{
    RuleList list;
    std::string line;
    for (std::size_t number = 1; std::getline(in, line); ++number)
        list.push_back(parseRuleLine(line, number));
    try {
        writeRuleFile(list, path);
    } catch (const IoError& error) {
        throw FileError(path + ": " + error.what());
    }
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
    const std::string prefix = folder.ends_with('/') ? folder : folder + "/";
    RuleLists lists;
    for (const RuleListId id : kAllRuleLists)
        lists[id] = loadRules(prefix + std::string(ruleFileName(id)), true);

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

void run(std::span<const std::string> args, std::istream& in, std::ostream& out)
{
    if (args.empty())
        throw UsageError("no command given");
    const std::string& command = args[0];
    const auto operands = args.subspan(1);
    if (command == "export" && operands.size() == 1)
        exportRules(operands[0], out);
    else if (command == "import" && operands.size() == 1)
        importRules(operands[0], in);
    else if (command == "scan" && operands.size() == 2)
        scanPage(operands[0], operands[1], out);
    else if (command == "check" && operands.size() == 2 && operands[0] != "--run")
        checkPage(operands[0], operands[1], false, out);
    else if (command == "check" && operands.size() == 3 && operands[0] == "--run")
        checkPage(operands[1], operands[2], true, out);
    else
        throw UsageError("unknown command or wrong number of arguments: " + command);
}

} // namespace

int runRulesTool(std::span<const std::string> args, std::istream& in, std::ostream& out,
                 std::ostream& err)
{
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        out << kUsage;
        return 0;
    }
    try {
        run(args, in, out);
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
