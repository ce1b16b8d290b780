#include "hardware_q7/doorservice/services/area/AntibackEndpoint.h"

#include "hardware_q7/doorservice/services/area/AreaLog.h"
#include "hardware_q7/doorservice/utility/AddressText.h"
#include "hardware_q7/doorservice/utility/PackageCounter.h"
#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "hardware_q7/doorservice/utility/Setting.h"
#include "host/TQString.h"

namespace Q7 {
namespace {

const ReadOnce<int> isEnabled{IniFile::local, "common", "enable-area-server", 0};

} // namespace

Antiback_Endpoint::Antiback_Endpoint(const ACE_INET_Addr& local)
    : DgramEndPointBase{local}, server{host::TQString::GetIpAddresses} {}

int Antiback_Endpoint::handle_input(ACE_HANDLE /*handle*/) {
    const auto sender = receiveDatagram();
    if (!sender)
        return 0;
    std::array<std::uint8_t, 2048> data{};
    const Bytes datagram = Bytes{data}.first(static_cast<std::size_t>(recv(data)));

    if (isEnabled.get() == 0) {
        serviceLog("%s", areaLogHead);
        serviceLog("来自 %s 的搜索/验证请求被忽略。服务未启用\n", addressText(*sender).c_str());
        serviceLog("%s", areaLogTail);
        return 0;
    }
    countPackage(datagram.size());
    const std::lock_guard guard{lock};
    if (const auto answer = server.handle(datagram))
        sendAll(*answer, *sender);
    return 0;
}

} // namespace Q7
