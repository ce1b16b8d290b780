// The right lines that wait in a controller's processing file, as the service reads them into the batch that it
// hands to the controller, and the file and log texts that it writes back. The first byte chooses the card
// options of the site and whether the lines are the text itself or what application 2 makes of two versions of
// its downloaded white list.
#include "fuzz/Input.h"
#include "hardware_q7/doorservice/services/rights/App2Lines.h"
#include "hardware_q7/doorservice/services/rights/SyncBatch.h"
#include "hardware_q7/protocol/RightSyncLine.h"
#include "hardware_q7/protocol/SyncReply.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static constexpr Q7::ScrambleTable table{3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9, 3};
    fuzz::Input input{{data, size}};
    const std::uint8_t options = input.byte();
    const Q7::RightParsing parsing{
        .force3byte = (options & 1U) != 0,
        .scramble =
            (options & 2U) != 0 ? Q7::CardScramble{.code = 0x1234U * options, .table = &table} : Q7::CardScramble{},
    };
    std::string text;
    if ((options & 4U) != 0) {
        const std::string_view before = input.text();
        text = Q7::app2SyncLines(Q7::cardNumbersOf(before), Q7::cardNumbersOf(fuzz::Input::asText(input.remaining())));
    } else {
        text = fuzz::Input::asText(input.remaining());
    }

    const Q7::SyncBatch batch = Q7::readSyncBatch(text, parsing);
    Q7::syncReply(batch.rights);
    Q7::remainingText(batch);
    Q7::syncLogText(batch);

    // All of it as one line, line ends included.
    Q7::DeviceRightRecord record{};
    std::string sequence;
    Q7::parseRightText(text, record, parsing.force3byte, &sequence, parsing.scramble);
    return 0;
}
