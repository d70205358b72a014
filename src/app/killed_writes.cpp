// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/killed_writes.h"

#include "checking/spam_log.h"
#include "platform/file_io.h"
#include "rules/rule_lists.h"

#include <string>
#include <vector>

namespace quellix::app {

void removeTemporaryFilesOfKilledWrites(const std::string& programFolder, const std::string& settingsFile)
{
    // The program folder is looked through once for all five files.
    std::vector<std::string> names;
    for (const RuleListId id : kAllRuleLists)
        names.emplace_back(ruleFileName(id));
    names.emplace_back(checking::kLogFileName);
    quellix::removeTemporaryFilesOfKilledWrites(programFolder, names);
    quellix::removeTemporaryFilesOfKilledWrites(settingsFile);
}

} // namespace quellix::app
