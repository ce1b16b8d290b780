#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// The Linux form of a path as the module writes it: GBK, with `\` or `/` between the names.
std::filesystem::path nativePath(std::string_view path);

// The way back. `nativePath` restores the path also when it holds characters that GBK lacks.
std::string pathText(const std::filesystem::path& path);

} // namespace platform
