// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/tool_folders.h"

#include "platform/data_folders.h"
#include "platform/program_folders.h"

#include <filesystem>
#include <system_error>

namespace quellix::tool {

std::string toolExecutableFolder()
{
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string("./") : executable.parent_path().string() + "/";
}

std::vector<std::string> toolDataFolders(const std::string& kind)
{
    return dataFolders(decideProgramFolders(toolExecutableFolder()).shippedFolder, kind);
}

} // namespace quellix::tool
