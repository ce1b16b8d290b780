/*
 * Builds a controller's search answer by poking fields into a zeroed frame and then writing check
 * bytes over them. `storeDescription` starts from the full `searchBody`, changes the storage type
 * and seals again; its other two fields lie in the run information, which no check byte covers.
 */
#include "tests/support/SearchAnswers.h"

namespace test {

Frame searchBody(SearchLayout layout) {
    // The sizes are 540 bytes for base, 616 for compact and 1152 for full.
    Frame body(runInfoAt(layout) + (layout == SearchLayout::full ? 960 : 424));
    poke(body, 0, "04 b6 ab c3 c5 78 78");                             // 东门, and two bytes that are no part of it
    poke(body, 16, "00 ab cc 65 01 fe");                               // MAC
    poke(body, 22, "c0 a8 00 6b ff ff ff 00 c0 a8 00 01 c0 a8 00 02"); // IP, mask, gateway, computer
    poke(body, 38, "ff fe c3 50 02 03 01 04");                         // ports, report mode, group, variant, number
    poke(body, 52, "00 00 01 00 00 00 00 2a");                         // serial
    poke(body, 100, "c2 0a 00 00 3c 01 07 00 31 2e 32 2e 33");         // modes, board type, time-outs, "1.2.3"
    if (layout != SearchLayout::base) {
        poke(body, 100, "d2");
        poke(body, 158, "0a 00 00 09 12 34"); // area server
        poke(body, 190, "ee");
    }
    sealBlock(body, layout);
    return body;
}

Frame storeDescription(int storageType, std::uint8_t rightMode, bool usesBuckets, std::size_t runInfoSize) {
    Frame body = searchBody(SearchLayout::full);
    // The type takes the top two bits: with 0xd2 there, type 1 gives 0x40 | 0x12 = 0x52.
    body.at(100) = static_cast<std::uint8_t>(storageType << 6 | (body.at(100) & 0x3F));
    sealBlock(body, SearchLayout::full);
    const std::size_t runInfo = runInfoAt(SearchLayout::full);
    body.at(runInfo + 864) = rightMode;
    body.at(runInfo + 868) = usesBuckets ? 0x04 : 0x00;
    body.resize(runInfo + runInfoSize);
    return body;
}

void sealBlock(Frame& body, SearchLayout layout) {
    // This byte comes first, because the sum at 191 includes it.
    body.at(115) = byteSum(std::span{body}.first(115));
    if (layout != SearchLayout::base)
        body.at(191) = byteSum(std::span{body}.first(191));
}

} // namespace test
