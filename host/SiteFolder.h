#pragma once

#include <filesystem>
#include <string_view>

namespace host {

// The module takes the folder of this library for the service folder.
constexpr std::string_view utilityLibraryName = "vUtility.dll";

// Makes `folder` the working directory and the folder of the utility library. To be called once, before a module
// is loaded. Throws std::system_error when the folder cannot be entered.
void enterSiteFolder(const std::filesystem::path& folder);

} // namespace host
