#include "hardware_q7/protocol/StoreLayout.h"

#include <atomic>

namespace Q7::storeLayout {
namespace {

std::atomic<int> currentRightMode{2};
std::atomic<unsigned> currentRecordSize{28};
std::atomic<unsigned> tankStartBlock{0};

} // namespace

std::optional<unsigned> recordSizeForMode(int rightMode) {
    switch (rightMode) {
    case 0:
        return 24;
    case 1:
    case 2:
        return 28;
    case 3:
        return 4; // the low card word
    case 4:
        return 8; // both card words
    default:
        return std::nullopt;
    }
}

int rightMode() {
    return currentRightMode;
}

void setRightMode(int mode) {
    currentRightMode = mode;
}

unsigned recordSize() {
    return currentRecordSize;
}

void setRecordSizeByMode() {
    if (const auto size = recordSizeForMode(currentRightMode))
        currentRecordSize = *size;
}

unsigned lastTankStartBlock() {
    return tankStartBlock;
}

void setLastTankStartBlock(unsigned block) {
    tankStartBlock = block;
}

} // namespace Q7::storeLayout
