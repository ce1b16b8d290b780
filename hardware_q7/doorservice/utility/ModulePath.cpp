#include "hardware_q7/doorservice/utility/ModulePath.h"

#include "platform/LoadedModules.h"
#include "platform/Path.h"
#include "platform/Text.h"

namespace Q7 {

std::string getModulePath(std::string_view name) {
    const std::string wanted = platform::toLowerAscii(name);
    for (const std::filesystem::path& file : platform::loadedModules()) {
        if (platform::toLowerAscii(platform::pathText(file.filename())) == wanted)
            return platform::pathText(file);
    }
    return {};
}

} // namespace Q7
