#include "host/MsgBuffer.h"

namespace host {

void MsgDeleter::operator()(MsgBuffer* message) const {
    // Volatile, or the compiler drops writes to memory that is about to go.
    for (volatile std::uint8_t& byte : message->data)
        byte = 0xFF;
    delete message;
}

} // namespace host
