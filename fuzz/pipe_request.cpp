// Requests that another program of this computer writes to the service's pipe, served by the real proxy over a
// real pipe of the service folder. Two controllers are connected, on quiet endpoints that answer each frame at
// once, so that forwarding and collecting run too.
#include "fuzz/QuietEndpoint.h"
#include "fuzz/Site.h"
#include "hardware_q7/doorservice/PipeProxy.h"
#include "hardware_q7/doorservice/utility/NamedPipe.h"
#include "hardware_q7/doorservice/utility/ServiceState.h"
#include "hardware_q7/doorservice/utility/StreamManager.h"
#include "host/UdpCommunicator.h"

#include <array>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

constexpr const char* pipeName = "fuzz";

Q7::CNamedPipe& server() {
    static const fuzz::Site site;
    static Q7::CNamedPipe pipe;
    if (!pipe.isOpen() && !pipe.Create(pipeName))
        std::abort();
    return pipe;
}

// A controller answers every frame with as many copies of it as its first byte says, up to four.
void connect(const char* remote, Q7::Transport transport, const std::string& globalId) {
    const auto endpoint = std::make_shared<fuzz::QuietEndpoint>(transport);
    endpoint->onSend = [self = endpoint.get(), remote](Q7::Bytes bytes, const ACE_INET_Addr& /*peer*/) {
        const std::size_t copies = bytes.empty() ? 0 : 1 + (bytes.front() & 3);
        self->pushAnswers(std::vector<Q7::OwnedBytes>(copies, Q7::copyOf(bytes)), remote);
    };
    const ACE_INET_Addr peer = host::parseAddress(remote).value();
    Q7::StreamManager::instance().add(peer, endpoint);
    Q7::StreamManager::instance().bindIds(*endpoint, remote, {.globalId = globalId, .shortId = ""});
}

void putWord(std::vector<std::uint8_t>& request, std::size_t at, std::uint32_t value) {
    for (std::size_t byte = 0; byte < 4; ++byte)
        request[at + byte] = static_cast<std::uint8_t>(value >> (8 * byte));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Q7::CNamedPipe& pipe = server();
    Q7::serviceRunning = true;
    Q7::StreamManager::instance().clear();
    connect("0.0.0.0:7001", Q7::Transport::udp, "0000025600000042");
    connect("0.0.0.0:7002", Q7::Transport::tcp, "0000025600000043");

    // A client that waits no longer than a millisecond for answers, and for at most three of them, so that one
    // input costs a pause of the proxy at most.
    std::vector<std::uint8_t> request(data, data + size);
    if (request.size() >= Q7::PipeRequestHeader::size) {
        putWord(request, Q7::PipeRequestHeader::timeoutMsAt, 1);
        putWord(request, Q7::PipeRequestHeader::expectedAnswersAt,
                request[Q7::PipeRequestHeader::expectedAnswersAt] % 4U);
    }
    std::thread client{[&request] {
        std::array<std::uint8_t, Q7::CNamedPipe::callAnswerSize> answer{};
        Q7::CNamedPipe::Call(".", pipeName, request, answer);
    }};
    if (pipe.waitForClient(Q7::CNamedPipe::stepTimeout))
        Q7::serveClient(pipe, true);
    client.join();
    return 0;
}
