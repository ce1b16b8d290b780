#pragma once

#include <filesystem>
#include <vector>

namespace platform {

std::filesystem::path programFile();

// The files of the program and of every library in this process, then the announced ones.
std::vector<std::filesystem::path> loadedModules();

// Lists `file` as loaded: a stand-in's way to appear under the name of the library whose place it takes.
void announceModule(const std::filesystem::path& file);

} // namespace platform
