#include "hardware_q7/doorservice/services/verification/Direction.h"

namespace Q7 {
namespace {

constexpr int bothDirections = 3;

} // namespace

int getSwipeDirection(const PassRecord& record, const ServiceSettings& settings) {
    return readerDirection(record, settings.keyIn, settings.keyOut);
}

bool matchDirection(const PassRecord& record, int mask, const ServiceSettings& settings) {
    const int direction = getSwipeDirection(record, settings);
    if (direction == undetermined)
        return mask == bothDirections;
    return (mask & direction) != 0;
}

bool matchOpenDirection(const PassRecord& record, bool passed, const ServiceSettings& settings) {
    return matchDirection(record, passed ? settings.serverOpen : settings.openForFail, settings);
}

} // namespace Q7
