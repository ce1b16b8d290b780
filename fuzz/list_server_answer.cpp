// What the list server answers, as UTF-8 bytes: to a request for a page of persons, whose lines then go into the
// white-list file and are loaded from it, and to an upload of pass records. The first byte tells whether the
// answer came whole and the index that the request was for.
#include "fuzz/Input.h"
#include "fuzz/Site.h"
#include "hardware_q7/doorservice/services/exchange/UpdownExchange.h"
#include "hardware_q7/doorservice/services/exchange/UpdownTexts.h"
#include "hardware_q7/doorservice/services/exchange/WhiteListLines.h"
#include "hardware_q7/doorservice/services/lists/ListFile.h"
#include "platform/CodePage.h"
#include "platform/Path.h"
#include "platform/Text.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz::Site site;
    fuzz::Input input{{data, size}};
    const std::uint8_t head = input.byte();
    const Q7::UpdownAnswer answer{platform::utf8ToGbk(fuzz::Input::asText(input.remaining())), (head & 1U) != 0};

    std::vector<Q7::UserInfo> users;
    std::string errorText;
    Q7::readDownloadAnswer(answer, head >> 1U, users, errorText);
    if (!users.empty()) {
        const std::string lines = Q7::whiteListLines(users);
        std::ofstream{platform::nativePath("page.txt"), std::ios::binary} << lines;
        Q7::ListSet set;
        Q7::loadListFile(set, "page.txt", nullptr);
        // A number keeps no blanks around it, which no card holds; and a downloaded text must not cut a line or a
        // field of the file: each key is a number of a person, as it was read.
        for (const Q7::UserInfo& user : users) {
            if (platform::trimText(user.certSn) != user.certSn || platform::trimText(user.cid) != user.cid)
                std::abort();
        }
        for (const std::string& key : set) {
            const bool isNumber = std::ranges::any_of(
                users, [&key](const Q7::UserInfo& user) { return key == user.certSn || key == user.cid; });
            if (!isNumber)
                std::abort();
        }
    }

    // An upload's answer counts by the same texts.
    Q7::holdsElement(answer.text, "ERRORCODE");
    Q7::holdsMarker(answer.text, "UploadPassRecordResponse");
    Q7::readAnswerHead(answer.text);
    return 0;
}
