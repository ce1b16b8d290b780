#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// The Linux form of a path as the module writes it: GBK, with `\` or `/` between the names.
std::filesystem::path nativePath(std::string_view path);

// The way back. `nativePath` restores the path also when it holds characters that GBK lacks.
std::string pathText(const std::filesystem::path& path);

// Whether a text from outside may become part of a file name: it is not empty, `.` or `..`, and has no control
// byte, `/`, `\` or `:`.
bool isPlainName(std::string_view name);

} // namespace platform
