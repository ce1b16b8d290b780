#include "platform/LoadedModules.h"

#include <mutex>

#include <link.h>

namespace platform {
namespace {

using Paths = std::vector<std::filesystem::path>;

std::mutex announcedLock; // guards `announced`
Paths announced;

int appendLibrary(dl_phdr_info* library, std::size_t /*size*/, void* paths) {
    // The program itself and the kernel's own library come without a path.
    if (const std::filesystem::path file{library->dlpi_name}; file.is_absolute())
        static_cast<Paths*>(paths)->push_back(file.lexically_normal());
    return 0;
}

} // namespace

std::filesystem::path programFile() {
    return std::filesystem::read_symlink("/proc/self/exe");
}

Paths loadedModules() {
    Paths modules{programFile()};
    ::dl_iterate_phdr(appendLibrary, &modules);

    const std::lock_guard guard{announcedLock};
    modules.insert(modules.end(), announced.begin(), announced.end());
    return modules;
}

void announceModule(const std::filesystem::path& file) {
    const std::lock_guard guard{announcedLock};
    announced.push_back(file);
}

} // namespace platform
