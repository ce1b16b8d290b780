#pragma once

#include <filesystem>
#include <string_view>

namespace fuzz {

// A service folder of its own under the temporary folder, made the working directory for the whole run, as the
// host does for the service. Standard output, where the run log also goes, is discarded.
class Site {
public:
    Site();
    ~Site();
    Site(const Site&) = delete;
    Site& operator=(const Site&) = delete;

    // Takes a Linux path and leaves the bytes as they are.
    void write(const std::filesystem::path& file, std::string_view content) const;

    // Empties the folder but for the files named, so that what the targets leave behind stays bounded.
    void clearExcept(std::initializer_list<std::filesystem::path> kept) const;

    const std::filesystem::path& path() const { return folder; }

private:
    std::filesystem::path folder;
};

} // namespace fuzz
