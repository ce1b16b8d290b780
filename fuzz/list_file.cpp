// A white and a black list file as an operator or a download leaves them, with the number conversions of
// config.ini; then what the checks read of the entries that they gave.
#include "fuzz/Input.h"
#include "fuzz/Site.h"
#include "hardware_q7/doorservice/services/lists/ListReload.h"
#include "hardware_q7/doorservice/services/lists/ListStore.h"
#include "hardware_q7/doorservice/services/lists/WhiteListFields.h"
#include "hardware_q7/doorservice/services/verification/ListChecks.h"
#include "hardware_q7/doorservice/utility/ServiceState.h"
#include "platform/Path.h"

#include <string>

namespace {

constexpr std::size_t checkedEntries = 16;

void checkEntries(const Q7::ListStore::List& list) {
    if (!list)
        return;
    std::size_t checked = 0;
    for (const std::string& key : *list) {
        if (++checked > checkedEntries)
            break;
        Q7::PassRecord record;
        record.cardNo = key;
        Q7::fillFromWhiteList(key, record);
        Q7::isEntryValid(record);
        Q7::fillListFields(record);
        Q7::checkBlackList(record);
        Q7::getWhiteListValidity(key);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz::Site site;
    Q7::serviceRunning = true;

    fuzz::Input input{{data, size}};
    const std::string conversions{input.text()};
    const std::string_view white = input.text();
    const std::string_view black = fuzz::Input::asText(input.remaining());
    site.write("config.ini",
               "[common]\nconvert-whiltefile=" + conversions + "\nconvert-blackfile=" + conversions + "\n");
    site.write(platform::nativePath(Q7::whiteListFile), white);
    site.write(platform::nativePath("黑名单.txt"), black);

    Q7::ListStore store;
    Q7::reloadLists(store);
    checkEntries(store.whiteList());
    checkEntries(store.blackList());
    return 0;
}
