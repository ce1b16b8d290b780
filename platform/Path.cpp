#include "platform/Path.h"

#include "platform/CodePage.h"

#include <algorithm>

namespace platform {

std::filesystem::path nativePath(std::string_view path) {
    // Converted first: in UTF-8 the byte 0x5C is always a backslash.
    std::string native = gb18030ToUtf8(path);
    std::ranges::replace(native, '\\', '/');
    return native;
}

std::string pathText(const std::filesystem::path& path) {
    return utf8ToGb18030(path.native());
}

bool isPlainName(std::string_view name) {
    const auto isRefused = [](unsigned char c) { return c < ' ' || c == 0x7F || c == '/' || c == ':'; };
    return !name.empty() && name != "." && name != ".." && std::ranges::none_of(nativePath(name).native(), isRefused);
}

} // namespace platform
