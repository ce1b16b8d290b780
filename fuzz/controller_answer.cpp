// The answers that a controller gives the driver: to a search, to a network configuration, for its version, its
// configuration and clock, its records, its door modes and its rights. The first byte chooses the operation; each
// receive then takes the next part of the input. A part is sent as it is, or, as the communicator's own choice
// says, put into a whole answer frame to the request, so that the body readers are reached as often as the frame
// checks.
#include "fuzz/Input.h"
#include "fuzz/Site.h"
#include "hardware_q7/CDoorQ7.h"
#include "hardware_q7/protocol/ControllerFrame.h"

#include <algorithm>

namespace {

using host::MsgBuffer;
using Frame = Q7::ControllerFrame;

class AnsweringCommunicator final : public host::ICommunicator {
public:
    explicit AnsweringCommunicator(fuzz::Input& input) : input{input} {}

    void lock() override {}
    void unlock() override {}

    int send(const MsgBuffer& message) override {
        request = message;
        return static_cast<int>(message.length);
    }

    int receive(MsgBuffer& message, int /*timeout*/) override {
        if (input.empty())
            return -1;
        const std::uint8_t form = input.byte();
        const Q7::Bytes part = input.part();
        message.data.fill(0);
        if ((form & 1U) != 0) {
            message.length = static_cast<std::uint32_t>(std::min<std::size_t>(part.size(), MsgBuffer::capacity));
            std::copy_n(part.begin(), message.length, message.data.begin());
        } else {
            seal(message, form, part.first(std::min(part.size(), MsgBuffer::capacity - Frame::sizeFor(0))));
        }
        return static_cast<int>(message.length);
    }

private:
    // An answer to the last request, or an error frame, with the result byte that `form` gives.
    void seal(MsgBuffer& message, std::uint8_t form, Q7::Bytes body) const {
        std::fill_n(message.data.begin(), Frame::preambleSize, Frame::answerPreamble);
        Q7::ByteWriter out{message.data};
        out.u16be(Frame::markerAt, Frame::marker);
        out.bytes(Frame::targetAt, Q7::Bytes{request.data}.subspan(Frame::targetAt, 4)); // target and sequence
        const auto command = static_cast<Q7::ControllerCommand>(request.data[Frame::commandAt]);
        out.u8(Frame::commandAt, (form & 2U) != 0 ? static_cast<std::uint8_t>(Q7::ControllerCommand::error)
                                                  : static_cast<std::uint8_t>(Q7::answerTo(command)));
        out.u8(Frame::resultAt, static_cast<std::uint8_t>(form >> 2U));
        Q7::putBody(message.data, body);
        message.length = static_cast<std::uint32_t>(Frame::sizeFor(body.size()));
    }

    fuzz::Input& input;
    MsgBuffer request;
};

// Kept to the end of the process: the host's event registry, which its destructor would leave, may be gone by then.
Q7::CDoorQ7& driver() {
    static const fuzz::Site site;
    static Q7::CDoorQ7* const door = [] {
        site.write("WltRS.dll", "");
        site.write("config/static.ini", "[card]\nmsg-timeouts=1000\n[q7]\nservice-enabled=0\n");
        site.write("config.ini", "[net]\nport=4700\nantiback-service-port=0\n");
        site.write("config/controllers.ini", "[7]\naddress=0.0.0.0:65534\nname=Main gate\n"
                                             "global-id=0000025600000042\nright-mode=2\nreachable=1\n");
        auto* const made = new Q7::CDoorQ7;
        made->initialize();
        made->setTimeout(1);
        return made;
    }();
    return *door;
}

void searchAndConfigure(Q7::CDoorQ7& door, AnsweringCommunicator& comm) {
    std::vector<host::IpDeviceInfo> found;
    door.serachIpDevice(found, "", 1, &comm);
    if (found.empty())
        return;
    host::IpDeviceInfo device = found.front();
    device.ip = "10.1.2.3";
    device.mask = "255.255.0.0";
    device.gate = "10.1.0.1";
    device.server = "10.1.0.5:8080";
    door.configIpDevice(device, &comm);
}

void askVersion(Q7::CDoorQ7& door, AnsweringCommunicator& comm, const char* attribute) {
    host::HardwareInfo info;
    if (*attribute != '\0')
        info.attributes[attribute] = "1";
    door.getVerInfo("7", info, &comm);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Q7::CDoorQ7& door = driver();
    fuzz::Input input{{data, size}};
    const std::uint8_t operation = input.byte();
    const int index = input.byte();
    AnsweringCommunicator comm{input};

    switch (operation % 9) {
    case 0:
        searchAndConfigure(door, comm);
        break;
    case 1:
        askVersion(door, comm, "");
        break;
    case 2:
        askVersion(door, comm, "getDevInfo");
        break;
    case 3:
        askVersion(door, comm, "getTime");
        break;
    case 4: {
        host::CardScanInfo info;
        door.monCardScan("7", index, info, &comm);
        break;
    }
    case 5: {
        host::CardRecord record;
        door.readRecord("7", index, record, &comm);
        break;
    }
    case 6: {
        std::string board = "7";
        int count = 0;
        host::CardScanInfo info;
        if (door.AsynRequestReadRecord(board, index, &comm) == 0)
            door.AsynReceiveReadRecord(board, count, info, 1, &comm);
        break;
    }
    case 7: {
        int mode = 0;
        int time = 0;
        door.getControlMode("7", index % 4, mode, time, &comm);
        door.testComm("7", &comm);
        break;
    }
    case 8: {
        host::PowerInfo right;
        right.fullCard = "12345678";
        door.readPower("7", index % 2 == 0 ? -1 : index, right, &comm);
        break;
    }
    }
    return 0;
}
