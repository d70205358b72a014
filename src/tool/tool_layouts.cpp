// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/tool_layouts.h"

#include "platform/data_folders.h"
#include "platform/program_folders.h"
#include "tool/tool_folders.h"

#include <algorithm>
#include <cstdlib>

namespace quellix::tool {

std::vector<std::string> foldersOfLayoutsVariable(std::string_view value)
{
    std::vector<std::string> folders;
    while (!value.empty()) {
        const std::size_t colon = std::min(value.find(':'), value.size());
        if (colon > 0)
            folders.emplace_back(value.substr(0, colon));
        value.remove_prefix(std::min(colon + 1, value.size()));
    }
    return folders;
}

std::vector<std::string> toolLayoutFolders(const std::string& executableFolder)
{
    if (const char* named = std::getenv(kLayoutsVariable)) {
        if (std::vector<std::string> folders = foldersOfLayoutsVariable(named); !folders.empty())
            return folders;
    }
    return dataFolders(decideProgramFolders(executableFolder).shippedFolder, "layouts");
}

mailpage::LayoutCatalog loadLayoutsForTool()
{
    const std::vector<std::string> folders = toolLayoutFolders(toolExecutableFolder());
    return mailpage::loadLayoutFolders(folders);
}

} // namespace quellix::tool
