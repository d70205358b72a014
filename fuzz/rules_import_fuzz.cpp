// SPDX-License-Identifier: GPL-3.0-or-later
// `quellix-rules import` on arbitrary input: a refused input leaves the rule file as it was;
// an accepted one exports to lines that import to the same file again.
#include "fuzz/fuzz_check.h"
#include "platform/file_io.h"
#include "support/temp_folder.h"
#include "tool/rules_tool.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

using quellix::fuzz::require;

namespace {

// A rule file of two entries, there before every import.
constexpr std::string_view kOldLines = "exact\tcheap pills\ncontains\tlottery\n";

struct ToolRun {
    int status;
    // Only standard output is kept. What the tool writes to its error stream is dropped, so a
    // check can tell a refusal by its status alone.
    std::string out;
};

// Aborts through require when the file is missing or the read reports an errno, so a failed read
// can't pass for an empty file in the comparisons below.
std::string fileBytes(const std::string& path)
{
    const auto file = quellix::readWholeFile(path, quellix::ReadAccess::ReadOnly);
    require(file && !file->errnoValue, "the rule file reads");
    return file->bytes;
}

// Runs the tool inside this process with fresh streams, so one run's output never mixes with the
// next. The arguments are the command and the path, without a program name.
ToolRun runTool(const std::string& command, const std::string& path, std::string_view input)
{
    const std::vector<std::string> args{command, path};
    std::istringstream in{std::string(input)};
    std::ostringstream out;
    std::ostringstream err;
    const int status = quellix::tool::runRulesTool(args, in, out, err);
    return {status, out.str()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Static, so one folder serves every input this process runs, and all of them share the same
    // fuzz.dat.
    static const quellix::test::TempFolder folder;
    const std::string path = folder.path() + "fuzz.dat";
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    // Puts the file back to the two known entries. Without this, an input would start from
    // whatever the previous one left behind.
    require(runTool("import", path, kOldLines).status == 0, "the old rule file is written");
    const std::string oldFile = fileBytes(path);

    if (runTool("import", path, input).status != 0) {
        require(fileBytes(path) == oldFile, "a refused import keeps the file");
        return 0;
    }
    // The baseline is the file the import produced, not the input text: the round trip below must
    // give these bytes again.
    const std::string imported = fileBytes(path);
    const ToolRun exported = runTool("export", path, "");
    require(exported.status == 0, "an imported file exports");
    require(runTool("import", path, exported.out).status == 0, "exported lines import");
    require(fileBytes(path) == imported, "export then import keeps the file");
    const ToolRun again = runTool("export", path, "");
    require(again.status == 0 && again.out == exported.out, "the exported lines are stable");
    return 0;
}
