#include "hardware_q7/doorservice/services/area/AreaServer.h"

#include "hardware_q7/doorservice/services/area/AreaLog.h"
#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "hardware_q7/doorservice/utility/Setting.h"

namespace Q7 {
namespace {

const ReadOnce<int> reduceIn{IniFile::local, "common", "reduce-in", 0};
const ReadOnce<int> reduceOut{IniFile::local, "common", "reduce-out", 0};

} // namespace

AreaServer::AreaServer(AddressSource machineAddresses) : machineAddresses{std::move(machineAddresses)} {}

std::optional<OwnedBytes> AreaServer::handle(Bytes datagram) {
    if (const auto query = readAntibackQuery(datagram))
        return answer(*query);
    return emulate(datagram);
}

OwnedBytes AreaServer::answer(const AntibackQuery& query) {
    const std::string key = queryCardKey(query.card);
    const PassDecision decision =
        state.pass(key, query.direction, {.reduceIn = reduceIn.get() != 0, .reduceOut = reduceOut.get() != 0});
    serviceLog("%s", areaLogHead);
    serviceLog("卡号%s %s %s,余次=%d\n", key.c_str(), query.direction == goingIn ? "进入" : "离开",
               decision.result == PassResult::passed ? "成功" : "失败", decision.shownRemain);
    serviceLog("%s", areaLogTail);
    return antibackAnswer(query, decision.result);
}

} // namespace Q7
