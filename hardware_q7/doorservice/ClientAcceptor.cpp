#include "hardware_q7/doorservice/ClientAcceptor.h"

#include "hardware_q7/doorservice/StreamEndPoint.h"
#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "hardware_q7/doorservice/utility/Setting.h"
#include "hardware_q7/doorservice/utility/StreamManager.h"

#include <cerrno>
#include <climits>

namespace Q7 {
namespace {

const ReadOnce<int> tcpMilliTimeouts{IniFile::local, "common", "tcp-milli-timeouts", 500};

constexpr std::chrono::milliseconds pauseAfterFailure{250};

// Any other failure belongs to the one connection that was refused, and the next can be accepted at once.
bool isOutOfResources(int error) {
    return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

} // namespace

ClientAcceptor::~ClientAcceptor() {
    if (get_handle() != ACE_INVALID_HANDLE)
        loop.reactor()->remove_handler(this, ACCEPT_MASK | DONT_CALL);
    listener.close();
}

void ClientAcceptor::open(const ACE_INET_Addr& local) {
    constexpr int reuseAddress = 1;
    constexpr int largestBacklog = INT_MAX;
    if (listener.open(local, reuseAddress, local.get_type(), largestBacklog) == 0 &&
        listener.enable(ACE_NONBLOCK) == 0 && listener.enable(ACE_CLOEXEC) == 0 && loop.watch(*this, ACCEPT_MASK))
        return;
    listener.close();
    serviceLog("ＥＲＲＯＲ：打开监听端口失败(Failed to open port = %d)\n", local.get_port_number());
}

int ClientAcceptor::handle_input(ACE_HANDLE /*handle*/) {
    // ACE cannot accept a connection so that no child inherits it.
    ACE_INET_Addr peer = anyLocalAddress();
    auto size = static_cast<socklen_t>(peer.get_size());
    const ACE_HANDLE connection = ::accept4(get_handle(), static_cast<sockaddr*>(peer.get_addr()), &size, SOCK_CLOEXEC);
    if (connection != ACE_INVALID_HANDLE) {
        serve(connection, peer);
    } else if (const int error = errno; error != EAGAIN && error != EINTR) {
        serviceLog("ＥＲＲＯＲ：建立客户端连接失败，accept client fail, error code = %d\n", error);
        if (isOutOfResources(error))
            pause();
    }
    return 0;
}

void ClientAcceptor::serve(ACE_HANDLE connection, const ACE_INET_Addr& peer) {
    const std::chrono::milliseconds timeout{tcpMilliTimeouts.get()};
    const auto endpoint = std::make_shared<Stream_Endpoint>(connection, peer, timeout, owner, loop);
    if (!loop.add(endpoint)) {
        serviceLog("接收新的连接请求失败\n");
        return;
    }
    serviceLog("接收到新的连接请求\n");
    StreamManager::instance().add(peer, endpoint);
}

// Without a free descriptor the connection stays waiting, and would wake the loop without end. The epoll reactor
// resumes a handler after its upcall, whatever the upcall suspended, so the listener leaves the loop for the pause.
void ClientAcceptor::pause() {
    loop.reactor()->remove_handler(this, ACCEPT_MASK | DONT_CALL);
    loop.after(pauseAfterFailure, [this] { loop.watch(*this, ACCEPT_MASK); }); // it held the listener before
}

} // namespace Q7
