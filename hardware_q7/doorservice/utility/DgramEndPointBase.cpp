#include "hardware_q7/doorservice/utility/DgramEndPointBase.h"

#include "hardware_q7/doorservice/utility/AddressText.h"

#include <ace/Log_Msg.h>

#include <cerrno>
#include <utility>

namespace Q7 {

DgramEndPointBase::DgramEndPointBase(const ACE_INET_Addr& local) : SocketBase{Transport::udp} {
    if (socket.open(local, PF_INET) == 0)
        socket.enable(ACE_CLOEXEC);
}

DgramEndPointBase::~DgramEndPointBase() {
    socket.close();
}

ssize_t DgramEndPointBase::recv(MutableBytes buffer) {
    const Bytes read = atMost(unread, buffer.size());
    ByteWriter{buffer}.bytes(0, read);
    unread = unread.subspan(read.size());
    return std::ssize(read);
}

std::optional<ACE_INET_Addr> DgramEndPointBase::receiveDatagram(bool mayFindNone) {
    ACE_INET_Addr sender = anyLocalAddress();
    const ssize_t size = socket.recv(dgramData.data(), dgramData.size(), sender, MSG_DONTWAIT | MSG_TRUNC);
    if (size < 0 && mayFindNone && (errno == EAGAIN || errno == EWOULDBLOCK))
        return std::nullopt;
    if (size < 0 || std::cmp_greater(size, dgramData.size())) {
        errno = size < 0 ? errno : EMSGSIZE;
        ACE_ERROR((LM_ERROR, "%p\n", "handle_input"));
        return std::nullopt;
    }
    unread = atMost(dgramData, static_cast<std::size_t>(size));
    return sender;
}

bool DgramEndPointBase::sendAll(Bytes bytes, const ACE_INET_Addr& peer) {
    return socket.send(bytes.data(), bytes.size(), peer) >= 0;
}

} // namespace Q7
