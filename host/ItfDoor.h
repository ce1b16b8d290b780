#pragma once

#include "host/DeviceRecords.h"
#include "host/ICommunicator.h"
#include "host/InterfaceContainer.h"
#include "host/PowerInfo.h"
#include "platform/Clock.h"

#include <map>
#include <string>
#include <vector>

namespace host {

// What the host can ask of a door controller's driver.
//
// `comm` decides which controller a frame reaches; null stands for the default communicator. `board` names the
// controller in look-ups and log lines. Doors count from 1, time-outs in ICommunicator::Ticks. Unless stated, a
// result is 0 for success and negative for failure.
class ItfDoor : public IFunction {
public:
    static constexpr std::string_view interfaceName = "door";

    // The failures of an exchange, beside the negative results of ICommunicator::send.
    static constexpr int noCommunicator = 1024;
    static constexpr int noAnswer = 1027;
    static constexpr int errorAnswer = 1028;

    // With this `time` or a greater one, setControlMode leaves the door's open duration as it is.
    static constexpr int keepDuration = 500'000;

    using Attributes = std::map<std::string, std::string>;

    std::string_view functionName() const override { return interfaceName; }

    // To be called before the first request.
    void setDefaultCommunicator(ICommunicator* comm) { defaultCommunicator = comm; }

    // A buffer that starts with a request header, up to the sequence number.
    virtual MsgPtr allocMsg() = 0;

    // Readies a built request for sending: sets the buffer's length and the operator password field.
    virtual void patchMsg(MsgBuffer& message) = 0;

    // Whether the buffer holds a whole answer frame with the right checksum.
    virtual bool isMsgVaild(const MsgBuffer& message) = 0;

    // Releases the buffer now instead of at the end of the pointer's life.
    virtual void freeMsg(MsgPtr& message) = 0;

    // Sends, then appends answers until none comes for `timeout` or `timeout` *seconds* have passed.
    // 0 once the request is sent, also without any answer.
    virtual int sendRequest(std::vector<MsgPtr>& answers, MsgBuffer& request, int timeout, ICommunicator* comm) = 0;

    // Sends without locking or waiting. The result of the send, or `noCommunicator`.
    virtual int sendRequest(MsgBuffer& request, ICommunicator* comm) = 0;

    // Sends and waits; after silence it sends again, `retries` times at most. The answer, or null. `error`, unless
    // null, receives 0 or the reason.
    virtual MsgPtr sendRequest(MsgBuffer& request, int* error, int timeout, ICommunicator* comm, int retries) = 0;

    // The high 16 bits of `door` go to the controller as an extra byte. Operations 1 to 3 and 5 to 7 send fixed
    // action words; any other opens for the configured time. Any answer but an error frame is a success. Where the
    // site opens doors by address, an address holding ':' must be "a.b.c.d:port": its frame goes through the door
    // service, and no answer is awaited.
    virtual int openDoor(const std::string& address, int door, int operation, ICommunicator* comm) = 0;

    virtual int setTime(const std::string& board, platform::Time time, ICommunicator* comm) = 0;

    // Mode 1 keeps the relay's contact closed, 2 keeps it open, 3 leaves it to the controller. `time` is the open
    // duration in milliseconds. No answer is awaited, so the result is that of the plain sendRequest. Doors from 4
    // on cannot be configured: nothing is sent, and the result is 0.
    virtual int setControlMode(const std::string& board, int door, int mode, int time, ICommunicator* comm) = 0;
    virtual int getControlMode(const std::string& board, int door, int& mode, int& time, ICommunicator* comm) = 0;

    virtual int readTimezone(const std::string& board, ICommunicator* comm) = 0;
    virtual int writeTimezone(const std::string& board, ICommunicator* comm) = 0;

    // Clears the record memory, after asking the user.
    virtual int resetRecord(const std::string& board, int kind, ICommunicator* comm) = 0;

    // No answer is awaited.
    virtual int resetToFactory(const std::string& board, ICommunicator* comm) = 0;

    // -1 for an unknown board.
    virtual int getDoorByReader(int kind, int reader, const std::string& board) = 0;

    // 1 for the way in, 2 for the way out, 0 for an unknown board. Readers count from 0.
    virtual int getDirByReader(int kind, int reader, const std::string& board) = 0;

    // Adds the doors of reader-to-door table number `table` to `doors`, each with an empty text.
    virtual int getDoorIndex(int table, std::map<int, std::string>& doors) = 0;

    virtual int getTimeout() = 0;

    // Returns the time-out that held before.
    virtual int setTimeout(int timeout) = 0;

    // "1" when the driver has the named ability, else "0".
    virtual std::string getAttrib(const std::string& name) = 0;

    // `sound` is the sound's number as decimal text. No answer is awaited.
    virtual int playSound(const std::string& board, const std::string& sound, const Attributes& attributes,
                          ICommunicator* comm) = 0;

    // Rights. Depending on the controller and the settings, a write, delete or clear goes to the controller at
    // once, waits as a background job, as a row of the host's database or as a line that the door service hands
    // to the controller. 0 once it is done or queued.
    virtual int writePower(const std::string& board, const PowerInfo& right, ICommunicator* comm) = 0;
    virtual int deletePower(const std::string& board, PowerInfo& right, ICommunicator* comm) = 0;
    // Writes the right; `index` is left as it is.
    virtual int appendPower(const std::string& board, int& index, PowerInfo& right, ICommunicator* comm) = 0;
    // All rights of the controller.
    virtual int resetPowers(const std::string& board, ICommunicator* comm) = 0;
    // All fingerprints of the controller. Only at once: -1 where that is not possible.
    virtual int resetFinger(const std::string& board, ICommunicator* comm) = 0;
    // The right of `right.fullCard`, with `index` -1, or the right at that position of the controller's store.
    virtual int readPower(const std::string& board, int index, PowerInfo& right, ICommunicator* comm) = 0;

    // "fullMode" with "start", "stop" or "commit" runs a full upload of the controller's rights; "callCmd" sends
    // `value` as a text command. `text` and `number` are not read.
    virtual int setOption(const std::string& board, const std::string& name, const std::string& value,
                          const std::string& text, int number, ICommunicator* comm) = 0;

    // Polls the first record, then gives the result of getVerInfo with no attributes. Only a board whose number is
    // below 65500 is polled, and the poll's result does not count.
    virtual int testComm(const std::string& board, ICommunicator* comm) = 0;

    // The record after position `index`, with the time and readers that the controller reports beside it. The
    // readers are kept for getDirByReader. -1 without an answer or for one too short.
    virtual int monCardScan(const std::string& board, int index, CardScanInfo& info, ICommunicator* comm) = 0;

    // The record at position `index`. -1 without an answer or for one too short.
    virtual int readRecord(const std::string& board, int index, CardRecord& record, ICommunicator* comm) = 0;

    // Asks for the record after position `index` without waiting; AsynReceiveReadRecord collects the answer. -1 when
    // the request was not sent.
    virtual int AsynRequestReadRecord(const std::string& board, int index, ICommunicator* comm) = 0;

    // Waits up to `timeout` for the answer to the board's last AsynRequestReadRecord, skipping answers to earlier
    // ones where [q7] enable-asyn-seq says so. `board` becomes the number that the controller gives (kept in
    // config/check-door.ini only where it can be an ini key), and `count` the records that may be collected. Takes no
    // lock of the communicator. 0, or `noAnswer` for any failure.
    virtual int AsynReceiveReadRecord(std::string& board, int& count, CardScanInfo& info, int timeout,
                                      ICommunicator* comm) = 0;

    // With attribute "getTime" set: "devTime", the controller's clock; else with "getDevInfo" set: "devInfo", the
    // controller's whole configuration as text; else its version, addresses and counters, each as an attribute.
    // -1 without an answer, or when the controller refuses the time.
    virtual int getVerInfo(const std::string& board, HardwareInfo& info, ICommunicator* comm) = 0;

    // Finding controllers through a communicator that may broadcast, and changing their network settings.
    // Appends a record for each controller that answered the search, collecting answers until none comes for
    // `seconds` ticks or `seconds` seconds have passed. With a `filter`, only the record whose flag equals it, unless
    // the site reports every one. -1 when nothing answered, else 0, also when every answer was left out.
    virtual int serachIpDevice(std::vector<IpDeviceInfo>& found, const std::string& filter, int seconds,
                               ICommunicator* comm) = 0;
    // Gives the controller with the MAC address of `device` its IP address, mask and gateway, and those of the
    // other fields that are not empty. 0 once the controller confirmed; -1 when none has that MAC address, when a
    // setting to be written is not a whole address (a server needs its port), or when the controller refused.
    virtual int configIpDevice(const IpDeviceInfo& device, ICommunicator* comm) = 0;
    // The host's own body: the list form. Configures each device in turn; with `stopAtFailure` the first failure
    // leaves the rest alone. 0 when every device was configured, else the result of the first failure.
    virtual int configIpDevice(const std::vector<IpDeviceInfo>& devices, bool stopAtFailure, ICommunicator* comm);

protected:
    // Null when there is no default either.
    ICommunicator* givenOrDefault(ICommunicator* comm) const { return comm ? comm : defaultCommunicator; }

private:
    ICommunicator* defaultCommunicator = nullptr;
};

} // namespace host
