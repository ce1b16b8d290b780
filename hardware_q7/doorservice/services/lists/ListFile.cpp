#include "hardware_q7/doorservice/services/lists/ListFile.h"

#include "hardware_q7/doorservice/services/lists/ListKey.h"
#include "hardware_q7/doorservice/services/lists/WhiteListFields.h"
#include "platform/File.h"
#include "platform/Text.h"

#include <vector>

namespace Q7 {
namespace {

// One line of a list file, its line end included; it may be of any length.
void readLine(std::string_view line, ListSet& set, const NumberConversion* conversion) {
    const std::string_view entry = platform::trimText(platform::split(line, ";").front());
    if (entry.empty())
        return;
    const std::vector<std::string_view> halves = platform::split(entry, "=");
    std::string key = listKey(halves.front(), conversion);
    if (halves.size() > 1) {
        const std::vector<std::string_view> pieces = platform::split(entry.substr(halves.front().size() + 1), "#|;");
        setWhiteListFields(key, std::vector<std::string>(pieces.begin(), pieces.end()));
    }
    set.insert(std::move(key));
}

} // namespace

int loadListFile(ListSet& set, const std::string& path, const NumberConversion* conversion) {
    const std::optional<std::string> content = platform::readFile(path);
    if (!content)
        return -1;
    for (const std::string_view line : platform::split(*content, "\n"))
        readLine(line, set, conversion);
    return 0;
}

} // namespace Q7
