// The configuration block and run information that a controller reports, from which a full upload lays out its
// copy of the controller's right store, and the rights then placed in it. The first bytes choose the right mode
// whose record size the slots take, the tank position of an earlier layout and the mode for a short run
// information; the rights follow the two blocks, 28 bytes each.
#include "fuzz/Input.h"
#include "hardware_q7/protocol/RightStoreImage.h"
#include "hardware_q7/protocol/StoreLayout.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Q7::RightStoreImage image;
    constexpr std::size_t maxRights = 64;

    fuzz::Input input{{data, size}};
    const unsigned recordSize = Q7::storeLayout::recordSizeForMode(input.byte() % 6).value_or(28);
    const unsigned previousTank = input.number16();
    const std::uint8_t shortMode = input.byte();
    const Q7::Bytes config = input.part();
    const Q7::Bytes runInfo = input.part();
    if (image.initStoreImage(config, runInfo, recordSize, previousTank, shortMode) != Q7::PrepareResult::prepared)
        return 0;

    const Q7::Bytes rights = input.remaining();
    for (std::size_t at = 0; at < rights.size() && at / Q7::DeviceRightRecord::size < maxRights;
         at += Q7::DeviceRightRecord::size)
        image.appendRight(Q7::DeviceRightRecord{rights.subspan(at)});
    const Q7::StoreInfo layout = image.info();
    image.blockHasRights(true, std::size_t{layout.tankStartBlock()} * Q7::StoreInfo::blockSize,
                         Q7::StoreInfo::blockSize);
    image.blockHasRights(false, Q7::StoreInfo::sectorSize, Q7::StoreInfo::sectorSize);
    image.statistics();
    image.rightCount();
    return 0;
}
