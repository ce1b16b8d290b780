#include "hardware_q7/doorservice/services/verification/LocalIdCard.h"

#include "hardware_q7/doorservice/services/records/RecordOutput.h"
#include "hardware_q7/doorservice/services/verification/ConditionChecks.h"
#include "hardware_q7/doorservice/services/verification/Direction.h"
#include "hardware_q7/doorservice/services/verification/ListChecks.h"
#include "hardware_q7/doorservice/services/verification/SwipeVerdict.h"
#include "hardware_q7/doorservice/utility/PackageCounter.h"
#include "hardware_q7/doorservice/utility/Setting.h"
#include "hardware_q7/doorservice/utility/Sound.h"

namespace Q7 {
namespace {

// A switch of its own, beside the one of the swipes' sounds in the same place.
const ReadOnce<int> serviceSound{IniFile::local, "data", "enable-service-sound", 1};

// Without a list field or a controller's own verdict: neither exists for a card read here.
void verifyByLists(SwipeState& swipe, const ServiceSettings& settings) {
    if (!matchDirection(swipe.record, settings.serverVerify, settings))
        return;
    if (checkBlackList(swipe.record))
        setVerdict(swipe, false, settings.blackWave, "黑名单");
    else if (checkWhiteList(swipe.answer, swipe.record))
        setVerdict(swipe, true, settings.normalWave, "正常");
    else
        setVerdict(swipe, false, settings.unknownWave, "未知");
}

// Also after a refusal. A limit that is reached is only noted: it neither refuses nor changes the wave.
void checkCounts(SwipeState& swipe, const ServiceSettings& settings) {
    bool counted = true;
    if (swipe.swipeDirection == entering && (settings.limitInTimes != 0 || settings.limitInTotaltimes != 0))
        counted = checkTimesLimit(settings.keyIn, swipe.record, settings.limitInTime, settings.limitInTimes,
                                  settings.limitInTotaltimes);
    else if (swipe.swipeDirection == leaving && (settings.limitOutTimes != 0 || settings.limitOutTotaltimes != 0))
        counted = checkTimesLimit(settings.keyOut, swipe.record, settings.limitOutTime, settings.limitOutTimes,
                                  settings.limitOutTotaltimes);
    if (!counted)
        addVerdictWord(swipe.record, "次数限制");
}

} // namespace

int verifyLocalIdCard(std::string_view text, const ServiceSettings& settings, const host::PERSONINFOA* person) {
    if (!person)
        return -1;
    SwipeState swipe;
    swipe.record = PassRecord::fromPerson(text, *person);
    swipe.answer = {ACE_INET_Addr{}, Channel::datagram}; // no controller: an online answer goes nowhere

    verifyByLists(swipe, settings);
    checkTimeWindow(swipe, settings);
    swipe.swipeDirection = getSwipeDirection(swipe.record, settings);
    checkCounts(swipe, settings);
    letOutManualEntry(swipe, settings);
    closeVerdict(swipe.record);

    if (!swipe.soundFile.empty() && serviceSound.get() != 0)
        playSoundFile(swipe.soundFile);
    saveRecord(swipe.record, settings, currentPackageNumber());
    return 0;
}

} // namespace Q7
