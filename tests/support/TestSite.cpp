#include "tests/support/TestSite.h"

#include "platform/LoadedModules.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace test {

namespace fs = std::filesystem;

TestSite::TestSite() : previous{fs::current_path()} {
    std::string name = fs::temp_directory_path() / "q7-test-XXXXXX";
    if (!::mkdtemp(name.data()))
        throw std::system_error{errno, std::generic_category(), name};
    folder = fs::canonical(name);
    fs::current_path(folder);
}

TestSite::~TestSite() {
    std::error_code ignored;
    fs::current_path(previous, ignored);
    fs::remove_all(folder, ignored);
}

void TestSite::write(const fs::path& file, std::string_view content) const {
    fs::create_directories((folder / file).parent_path());
    std::ofstream{folder / file} << content;
}

std::string TestSite::read(const fs::path& file) const {
    std::ostringstream content;
    content << std::ifstream{folder / file}.rdbuf();
    return content.str();
}

fs::path buildFolder() {
    return platform::programFile().parent_path().parent_path();
}

} // namespace test
