// The ID-card block that a controller sends in place of a swipe: first as the card's reader sees it, then as a
// record report, which also reads the extension text behind it as the controller's report fields.
#include "fuzz/Site.h"
#include "hardware_q7/doorservice/idcard/IdCardReport.h"
#include "hardware_q7/doorservice/services/records/PassRecord.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz::Site site;
    static int runs = 0;
    if (++runs % 1000 == 0)
        site.clearExcept({}); // the photos that good blocks leave

    const Q7::Bytes block{data, size};
    host::PERSONINFOA person{};
    std::string reportText;
    const std::string photo = "img/fuzz.bmp";
    Q7::handleIdCardReport(block, person, &reportText, &photo);
    Q7::PassRecord::fromReport("0.0.0.0:5000", block, false);
    return 0;
}
