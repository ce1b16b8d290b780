#include "hardware_q7/doorservice/utility/NamedPipe.h"

#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "hardware_q7/doorservice/utility/ServiceState.h"
#include "platform/Text.h"

#include <array>

#include <unistd.h>

namespace Q7 {
namespace {

bool serviceStops() {
    return !serviceRunning;
}

std::string hostName() {
    std::array<char, 256> name{};
    if (::gethostname(name.data(), name.size() - 1) != 0)
        return {};
    return name.data();
}

} // namespace

bool isThisComputer(std::string_view server) {
    const std::string lower = platform::toLowerAscii(server);
    if (lower == "127.0.0.1" || lower == "localhost" || lower == ".")
        return true;
    const std::string own = platform::toLowerAscii(hostName());
    return !own.empty() && lower == own;
}

bool CNamedPipe::Create(const std::string& name) {
    client.reset();
    server.reset();
    if (auto created = platform::PipeServer::create(serviceDir(), name))
        server.emplace(std::move(*created));
    return isOpen();
}

bool CNamedPipe::waitForClient(platform::Milliseconds timeout) {
    client.reset();
    if (server)
        client = server->accept(timeout, serviceStops);
    return client.has_value();
}

std::optional<std::size_t> CNamedPipe::read(MutableBytes buffer) {
    if (!client)
        return std::nullopt;
    return client->read(buffer, stepTimeout, serviceStops);
}

bool CNamedPipe::write(Bytes message) {
    return client && client->write(message, stepTimeout, serviceStops);
}

// A caller may run on a host thread while no service runs here, so only the end of a stop cuts the steps short.
std::optional<std::size_t> CNamedPipe::Call(const std::string& server, const std::string& name, Bytes request,
                                            std::span<std::uint8_t, callAnswerSize> answer) {
    if (!isThisComputer(server)) {
        serviceLog("通信管道：管道服务器%s不是本机，只能连接本机的管道，未发送\n", server.c_str());
        return std::nullopt;
    }
    auto connection = platform::connectPipe(serviceDir(), name, stepTimeout);
    if (!connection || !connection->write(request, stepTimeout, waitsMustEnd))
        return std::nullopt;
    return connection->read(answer, stepTimeout, waitsMustEnd);
}

} // namespace Q7
