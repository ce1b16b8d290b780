#include "hardware_q7/doorservice/services/area/AreaState.h"

#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "platform/File.h"

namespace Q7 {
namespace {

constexpr const char* positionFile = ".\\antiback.ini";
constexpr const char* remainFile = ".\\remain.ini";

bool isGone(const char* file) {
    return platform::removeFile(file) || !platform::fileExists(file);
}

} // namespace

AreaState::AreaState() : positions{positionFile, "pos"}, remains{remainFile, "remain"} {}

PassDecision AreaState::pass(const std::string& key, int direction, PassRules rules) {
    const PassDecision decision =
        decidePass(positions.number(key, position::free), remains.number(key, unlimitedPasses), direction, rules);
    const bool isPositionKept = !decision.position || positions.set(key, std::to_string(*decision.position));
    const bool isKept = (!decision.remain || remains.set(key, std::to_string(*decision.remain))) && isPositionKept;
    if (!isKept) // the card passes all the same, but the files no longer hold where it is
        serviceLog("错误：写反潜回/余次状态文件失败，卡号%s\n", key.c_str());
    return decision;
}

bool AreaState::grant(const std::string& key, int remain) {
    const bool isFree = positions.set(key, std::to_string(position::free));
    return remains.set(key, std::to_string(remain)) && isFree;
}

bool AreaState::revoke(const std::string& key) {
    const bool isBarred = positions.set(key, std::to_string(position::barred));
    return remains.set(key, "0") && isBarred;
}

bool AreaState::clear() {
    const bool positionsGone = isGone(positionFile);
    return isGone(remainFile) && positionsGone;
}

} // namespace Q7
