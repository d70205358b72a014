// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/killed_writes.h"

#include "checking/spam_log.h"
#include "platform/file_io.h"
#include "rules/rule_lists.h"

namespace quellix::app {

void removeTemporaryFilesOfKilledWrites(const std::string& programFolder,
                                        const std::string& settingsFile)
{
    for (const RuleListId id : kAllRuleLists)
        quellix::removeTemporaryFilesOfKilledWrites(programFolder + std::string(ruleFileName(id)));
    quellix::removeTemporaryFilesOfKilledWrites(programFolder + std::string(checking::kLogFileName));
    quellix::removeTemporaryFilesOfKilledWrites(settingsFile);
}

} // namespace quellix::app
