/*
 * Moves the test process into a temporary folder, offers file helpers there and counts the
 * process's threads and descriptors through /proc/self. The working directory belongs to the whole
 * process, so sites that overlap must end in reverse order. `write` and `read` form a pair: what
 * the first appends to config.ini, the second takes out again, provided the environment variable
 * has not changed in between.
 */
#include "tests/support/TestSite.h"

#include "host/TQEnvironment.h"
#include "platform/LoadedModules.h"
#include "platform/Path.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <sys/socket.h>

namespace test {

namespace fs = std::filesystem;

TestSite::TestSite() : previous{fs::current_path()} {
    // mkdtemp replaces the six X in place, so the name must be a writable string.
    std::string name = fs::temp_directory_path() / "q7-test-XXXXXX";
    if (!::mkdtemp(name.data()))
        throw std::system_error{errno, std::generic_category(), name};
    folder = fs::canonical(name);
    fs::current_path(folder);
}

TestSite::~TestSite() {
    // The error codes keep the destructor from throwing. The process leaves the folder before it
    // is deleted, so that it is never left in a directory that is gone.
    std::error_code ignored;
    fs::current_path(previous, ignored);
    fs::remove_all(folder, ignored);
}

namespace {

// So that all tests of the service can run on another reactor, once in a while. The host's lock keeps the read from
// meeting a change of the environment: a service that fails to start sets a variable from a thread of its own.
std::string reactorTypeChosen(const fs::path& file) {
    // Only the plain relative name matches; the same file under an absolute path is written and
    // read as it stands.
    const auto type = file == "config.ini" ? host::TQEnvironment::GetEnvVariable("Q7_TEST_REACTOR_TYPE") : std::nullopt;
    return type ? "\n[common]\nsdk-reactor-type=" + *type + '\n' : "";
}

// The file as the test wrote it, and as the service changed it.
std::string withoutReactorTypeChosen(const fs::path& file, std::string content) {
    const std::string chosen = reactorTypeChosen(file);
    // The last occurrence is the appended one, so an equal section that the test wrote itself
    // stays. If the text is no longer found as written, the content is returned whole.
    const std::size_t at = chosen.empty() ? std::string::npos : content.rfind(chosen);
    if (at != std::string::npos)
        content.erase(at, chosen.size());
    return content;
}

} // namespace

void TestSite::write(const fs::path& file, std::string_view content) const {
    fs::create_directories((folder / file).parent_path());
    // An absolute `file` replaces `folder` in the join, so paths from a directory listing work
    // too. The temporary stream closes at the end of the statement, so the content is in the file
    // on return.
    std::ofstream{folder / file} << content << reactorTypeChosen(file);
}

std::string TestSite::read(const fs::path& file) const {
    std::ostringstream content;
    // A missing file inserts nothing and merely sets the fail bit of `content`, whose string is
    // then empty.
    content << std::ifstream{folder / file}.rdbuf();
    return withoutReactorTypeChosen(file, content.str());
}

fs::path TestSite::writeScript(const fs::path& file, const std::string& lines) const {
    write(file, "#!/bin/sh\n" + lines + '\n');
    fs::permissions(folder / file, fs::perms::owner_all);
    return folder / file;
}

void putFirstOnPath(const fs::path& folder) {
    host::TQEnvironment::AddEnvVariable("PATH", platform::pathText(folder) + ":/usr/bin:/bin");
}

std::ptrdiff_t threadCount() {
    return std::distance(fs::directory_iterator{"/proc/self/task"}, {});
}

std::ptrdiff_t descriptorCount() {
    // The descriptor that reads the folder is counted too, so compare two counts rather than rely
    // on one.
    return std::distance(fs::directory_iterator{"/proc/self/fd"}, {});
}

namespace {

bool isTcpSocket(const fs::path& entry) {
    const std::string name = entry.filename().string();
    int descriptor = -1;
    std::from_chars(name.data(), name.data() + name.size(), descriptor);
    int domain = 0;
    int type = 0;
    socklen_t size = sizeof domain;
    // Files and pipes fail here, as they are no sockets; so does -1, left over from a name that is
    // no number.
    if (::getsockopt(descriptor, SOL_SOCKET, SO_DOMAIN, &domain, &size) != 0)
        return false;
    // getsockopt overwrites the size with the length it returned, so it is set anew.
    size = sizeof type;
    return ::getsockopt(descriptor, SOL_SOCKET, SO_TYPE, &type, &size) == 0 && type == SOCK_STREAM &&
           (domain == AF_INET || domain == AF_INET6);
}

} // namespace

std::ptrdiff_t tcpSocketCount() {
    return std::ranges::count_if(fs::directory_iterator{"/proc/self/fd"},
                                 [](const fs::directory_entry& entry) { return isTcpSocket(entry.path()); });
}

int countOf(std::string_view part, std::string_view text) {
    int count = 0;
    // Matches do not overlap: "aa" occurs twice in "aaaa". `part` must not be empty, or the search
    // would never advance.
    for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

fs::path buildFolder() {
    // From build/bin/tests the first step gives build/bin, the second build.
    return platform::programFile().parent_path().parent_path();
}

} // namespace test
