#include "hardware_q7/doorservice/utility/StreamEndPointBase.h"

#include <cerrno>

#include <netinet/tcp.h>

namespace Q7 {

StreamEndPointBase::StreamEndPointBase(ACE_HANDLE connection, std::chrono::milliseconds timeout)
    : SocketBase{Transport::tcp}, timeout{std::max(timeout, {})}, stream{connection} {
    stream.enable(ACE_NONBLOCK);

    // A frame must not wait until the one before it has been acknowledged.
    int on = 1;
    stream.set_option(IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

StreamEndPointBase::~StreamEndPointBase() {
    stream.close();
}

ssize_t StreamEndPointBase::recv(MutableBytes buffer) {
    const ssize_t size = stream.recv(buffer.data(), buffer.size());
    isAtEnd = size == 0 || (size < 0 && errno != EAGAIN && errno != EINTR);
    return size;
}

void StreamEndPointBase::removeRemote(const std::string& remote) {
    SocketBase::removeRemote(remote);
    shutDown();
}

bool StreamEndPointBase::sendAll(Bytes bytes, const ACE_INET_Addr& /*peer*/) {
    const std::lock_guard guard{sendLock};
    if (stream.send_n(bytes.data(), bytes.size(), MSG_NOSIGNAL, &timeout) == std::ssize(bytes))
        return true;
    // Half a frame may be out, and each further one would hold its sender up for the whole time-out.
    shutDown();
    return false;
}

void StreamEndPointBase::shutDown() const {
    ::shutdown(get_handle(), SHUT_RDWR);
}

} // namespace Q7
