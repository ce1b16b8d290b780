#include "hardware_q7/doorservice/OnlineDevices.h"

#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "hardware_q7/doorservice/utility/StreamManager.h"
#include "hardware_q7/protocol/PipeRequest.h"
#include "platform/Text.h"

#include <algorithm>

namespace Q7 {

void updateOnlineDevices(std::string_view list) {
    const auto online = parseOnlineList(list);
    StreamManager& registry = StreamManager::instance();
    const auto entries = registry.snapshot();

    std::vector<StreamManager::Entry> kept;
    for (const auto& entry : entries) {
        const auto& [remote, endpoint] = entry;
        if (online.contains(remote) && endpoint->hasRemote(remote))
            kept.push_back(entry);
        else
            registry.remove(remote);
    }
    registry.rebind(online);

    const auto remaining = std::ranges::count_if(
        kept, [](const StreamManager::Entry& entry) { return entry.second->hasRemote(entry.first); });
    serviceLog("通信管道：内部消息=>更新在线设备信息,关闭连接=%td,设备总数=%td\n", std::ssize(entries) - remaining,
               remaining);
}

void getOnlineDevices(CNamedPipe& pipe, std::uint32_t command) {
    const std::string text = StreamManager::instance().listText();
    pipe.write(deviceListMessage(command, text));
    serviceLog("通信管道：内部消息=>获取在线设备信息,%s\n", text.c_str());
}

std::map<std::string, std::string, std::less<>> parseOnlineList(std::string_view list) {
    std::map<std::string, std::string, std::less<>> online;
    for (const std::string_view line : platform::split(list, "\n")) {
        const auto fields = platform::split(line, "=");
        if (fields.size() == 2)
            online.insert_or_assign(std::string{fields[0]}, std::string{fields[1]});
    }
    return online;
}

OwnedBytes deviceListMessage(std::uint32_t command, std::string_view listText) {
    PipeRequestHeader head;
    head.command = command;
    return encodePipeRequest(head, asBytes(listText)).value();
}

} // namespace Q7
