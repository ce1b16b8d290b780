#include "fuzz/Site.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace fuzz {

Site::Site() {
    std::string pattern = (std::filesystem::temp_directory_path() / "q7-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error{"cannot make a folder for the fuzz target"};
    folder = pattern;
    std::filesystem::current_path(folder);
    if (const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC); null >= 0) {
        ::dup2(null, STDOUT_FILENO);
        ::close(null);
    }
}

Site::~Site() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

void Site::write(const std::filesystem::path& file, std::string_view content) const {
    const std::filesystem::path at = folder / file;
    std::filesystem::create_directories(at.parent_path());
    std::ofstream{at, std::ios::binary}.write(content.data(), static_cast<std::streamsize>(content.size()));
}

void Site::clearExcept(std::initializer_list<std::filesystem::path> kept) const {
    for (const auto& entry : std::filesystem::directory_iterator{folder}) {
        const std::filesystem::path name = entry.path().filename();
        if (std::ranges::find(kept, name) == kept.end())
            std::filesystem::remove_all(entry.path());
    }
}

} // namespace fuzz
