#include "host/SiteFolder.h"

#include "platform/LoadedModules.h"

namespace host {

void enterSiteFolder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::current_path(folder, error);
    if (error)
        throw std::system_error{error, "cannot enter " + folder.string()};
    platform::announceModule(std::filesystem::current_path() / utilityLibraryName);
}

} // namespace host
