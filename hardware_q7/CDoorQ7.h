#pragma once

#include "hardware_q7/BoardJobs.h"
#include "hardware_q7/ExchangeMaps.h"
#include "hardware_q7/protocol/ControllerCommand.h"
#include "hardware_q7/protocol/DeviceUIInfo.h"
#include "hardware_q7/protocol/RightFrames.h"
#include "host/DRController.h"
#include "host/EventHandler.h"
#include "host/Hardware.h"
#include "host/ItfDoor.h"
#include "host/People.h"
#include "host/RunnableTask.h"

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace Q7 {

using host::ICommunicator;
using host::MsgBuffer;
using host::MsgPtr;

// The driver of Q7 controllers. The host's interfaces state what each operation promises. Between `initialize`
// and `terminate` any thread may call the door operations; the communicator's lock keeps their exchanges apart.
class CDoorQ7 final : public host::IHardwareImpl, public host::ItfDoor, public host::CEventHandler {
public:
    // Identity, start and stop: CDoorQ7.cpp
    CDoorQ7();
    ~CDoorQ7() override;
    bool initialize_impl() override;
    void terminate_impl() override;
    bool isFunctionEnabled(host::HW_FUNCTION function) override;
    std::string getHardwareName() override;
    std::string getAttrib(const std::string& name) override;
    std::string getDeviceUniqueID(bool /*refresh*/) override { return {}; }
    host::HW_READER_TYPE getHardwareType() override { return host::HW_READER_TYPE::integratedDoor; }
    std::map<host::HW_CARD_TYPE, std::string> getSupportedCardType() override { return {}; }
    std::string GetClassString() override { return "CDoorQ7"; }
    void Dump(std::ostream& /*stream*/) override {}
    int Initialize(const std::map<std::string, std::string>& /*parameters*/) override { return 0; }

    // Requests and answers: Exchange.cpp
    MsgPtr allocMsg() override;
    void patchMsg(MsgBuffer& message) override;
    bool isMsgVaild(const MsgBuffer& message) override;
    void freeMsg(MsgPtr& message) override { message.reset(); }
    int sendRequest(std::vector<MsgPtr>& answers, MsgBuffer& request, int timeout, ICommunicator* comm) override;
    int sendRequest(MsgBuffer& request, ICommunicator* comm) override;
    MsgPtr sendRequest(MsgBuffer& request, int* error, int timeout, ICommunicator* comm, int retries) override;
    int getTimeout() override { return msgTimeout; }
    int setTimeout(int timeout) override { return msgTimeout.exchange(timeout); }

    static constexpr int anySequence = 0;

    // Receives into `answer` until it holds the answer to `command`: 0, `errorAnswer` or `noAnswer`. Each frame
    // that is skipped starts the time-out again, up to ten time-outs in all. Takes no lock.
    int expectRecv(ICommunicator& comm, MsgBuffer& answer, int timeout, ControllerCommand command, int sequence);

    // Doors: Doors.cpp
    int openDoor(const std::string& address, int door, int operation, ICommunicator* comm) override;
    int setControlMode(const std::string& board, int door, int mode, int time, ICommunicator* comm) override;
    int getControlMode(const std::string& board, int door, int& mode, int& time, ICommunicator* comm) override;

    // The controller as a whole: Maintenance.cpp
    int setTime(const std::string& board, platform::Time time, ICommunicator* comm) override;
    int playSound(const std::string& board, const std::string& sound, const Attributes& attributes,
                  ICommunicator* comm) override;
    int resetRecord(const std::string& board, int kind, ICommunicator* comm) override;
    int resetToFactory(const std::string& board, ICommunicator* comm) override;
    int readTimezone(const std::string& board, ICommunicator* comm) override;
    int writeTimezone(const std::string& board, ICommunicator* comm) override;

    // Sends a text command of at most 511 bytes; 0 when the controller confirms it.
    int callCmdText(const std::string& board, const std::string& text, ICommunicator* comm);

    // -1 without an answer, else the result of decodeDeviceInfoBlock.
    int getDeviceUIInfo(const std::string& board, DeviceUIInfo& info, bool& isExtended, ICommunicator* comm);

    // Which door and direction a reader serves: Readers.cpp
    int getDoorByReader(int kind, int reader, const std::string& board) override;
    int getDirByReader(int kind, int reader, const std::string& board) override;
    int getDoorIndex(int table, std::map<int, std::string>& doors) override;

    // Which way a right goes, and its bookkeeping: Rights.cpp
    int writePower(const std::string& board, const host::PowerInfo& right, ICommunicator* comm) override;
    int deletePower(const std::string& board, host::PowerInfo& right, ICommunicator* comm) override;
    int appendPower(const std::string& board, int& index, host::PowerInfo& right, ICommunicator* comm) override;
    int resetPowers(const std::string& board, ICommunicator* comm) override;
    int resetFinger(const std::string& board, ICommunicator* comm) override;

    // Replays a row of the host's database (an EvInfoExt) on event 90009, and gives the replay's result.
    int handle(int event, std::intptr_t param, void* data) override;

    // Operations: 1 write, 2 delete, 4 clear all.
    static int writeOp_db(int op, const std::string& board, const std::string& address, const host::PowerInfo& right,
                          ICommunicator* comm);
    // -1 when the host does not know the controller, or the line could not be made or appended.
    int writeOp_passive(int op, const std::string& board, const host::PowerInfo& right, ICommunicator* comm);
    // Appends the line, in one write, to the pending file of `key`, which must be a plain name.
    static int writeRightSyncFile(const std::string& key, const std::string& line);

    // 2 for a null controller, or one whose right mode the host does not know.
    static int getRightMode(const host::DRController* controller);

    static int markCardRight(const std::string& card, int number, std::uint32_t readers, const std::string& start,
                             const std::string& end, int zone, int count, int person);
    static int unmarkCardRight(const std::string& card, int number, std::uint64_t readers);

    // Right frames: RightFrames.cpp. `nested` is 1 for the companion right of a fingerprint.
    int writePower_i(const std::string& board, const host::PowerInfo& right, ICommunicator* comm, int nested);
    int deletePower_i(const std::string& board, host::PowerInfo& right, ICommunicator* comm, int nested);
    int readPower(const std::string& board, int index, host::PowerInfo& right, ICommunicator* comm) override;
    int writeFinger_i(const std::string& board, int person, const std::string& finger, ICommunicator* comm);
    int deleteFinger_i(const std::string& board, int person, const std::string& finger, ICommunicator* comm);

    // Options and the full upload: Options.cpp, BatchExchange.cpp, Upload.cpp
    int setOption(const std::string& board, const std::string& name, const std::string& value, const std::string& text,
                  int number, ICommunicator* comm) override;
    // Whether a write of the board's rights goes into its right-store image instead of to the controller.
    bool isInFullMode(const std::string& board) const;
    static int doExchange(ExchangeMaps& maps, int stage, const std::string& serial);
    // Queues the upload of the board's prepared image; -1 when none is prepared.
    int doCommitFlash(const std::string& board);

    // Records, version and time: Records.cpp, VersionInfo.cpp, CommCheck.cpp
    int testComm(const std::string& board, ICommunicator* comm) override;
    int monCardScan(const std::string& board, int index, host::CardScanInfo& info, ICommunicator* comm) override;
    int readRecord(const std::string& board, int index, host::CardRecord& record, ICommunicator* comm) override;
    int AsynRequestReadRecord(const std::string& board, int index, ICommunicator* comm) override;
    int AsynReceiveReadRecord(std::string& board, int& count, host::CardScanInfo& info, int timeout,
                              ICommunicator* comm) override;
    int getVerInfo(const std::string& board, host::HardwareInfo& info, ICommunicator* comm) override;

    // Search and network settings: Search.cpp
    using ItfDoor::configIpDevice;
    int serachIpDevice(std::vector<host::IpDeviceInfo>& found, const std::string& filter, int seconds,
                       ICommunicator* comm) override;
    int configIpDevice(const host::IpDeviceInfo& device, ICommunicator* comm) override;

private:
    void doorServiceThread() const;

    // Shows that the host asked for what the driver does not do, and gives -1.
    static int reportUnsupported();

    int startFullMode(const std::string& board);
    int stopFullMode(const std::string& board);
    void setFullMode(const std::string& board, bool open);
    // False when the user chose to interrupt the stop.
    bool waitForRightJobs(const std::string& board);
    // The image is laid out for slots of `recordSize` bytes, in the record form of `rightMode` where the run
    // information does not give one.
    static int prepareBatch(const std::string& serial, const std::string& address, int rightMode, unsigned recordSize);
    static int placeRight(const ExchangeMaps& maps, const std::string& serial);

    // Sends and then lets `receive` take the answers, all under the communicator's lock. The result of `receive`,
    // unless the request could not be sent.
    using Receiver = std::function<int(ICommunicator& locked, ControllerCommand command)>;
    int exchange(MsgBuffer& request, ICommunicator* comm, const Receiver& receive);

    // Sends and waits, sending again after silence `retries` times at most: 0 for an answer whose result byte is
    // set, else -1.
    int sendAndConfirm(MsgBuffer& request, int timeout, ICommunicator* comm, int retries = 0);

    // Which way a right operation goes: Rights.cpp
    enum class RightRoute { database, passive, job, direct };
    RightRoute routeOf(RightOperation op, const std::optional<host::DRController>& controller) const;
    // The result of an operation that its route takes elsewhere than straight to the controller; none for that.
    std::optional<int> routeAway(RightOperation op, const std::string& board, const host::PowerInfo& right,
                                 ICommunicator* comm);
    static int writeOp_passive(RightOperation op, const std::string& board, const host::PowerInfo& right,
                               const RightRecordContext& context);
    // After a direct operation has succeeded: appends its line too where a line that waits for the controller
    // would otherwise undo it when the controller fetches it. -1 when that line could not be appended.
    static int keepAheadOfQueuedLines(RightOperation op, const std::string& board, const host::PowerInfo& right,
                                      const RightRecordContext& context);
    // Who holds a right that is to be written, and what its record or line carries for them.
    struct RightHolder {
        std::optional<host::ManItem> man;
        RightRecordContext context;
    };
    // None when the holder is to get nothing written, with success: an ID card without the host's right to write
    // ID cards. Tells the user when a barred holder's readers are forced. In RightFrames.cpp
    std::optional<RightHolder> holderOfWrite(const std::string& board, const host::PowerInfo& right) const;
    // Takes every reader from every card-right row of the controller.
    static int unmarkAllCardRights(int number);
    int clearAll(ControllerCommand command, ICommunicator* comm);
    int sendFinger(ControllerCommand command, int person, const std::string& finger, ICommunicator* comm);
    // The time-out of an exchange that takes `factor` times as long as most.
    int timeoutTimes(int factor) const;

    // For a result of the plain sendRequest.
    static bool wasSent(int result) { return result >= 0 && result != noCommunicator; }

    // The settings that are read when the driver is built.
    const bool enableQueue;
    const bool enablePassive;
    const bool enableFailPassive;
    const bool uploadManDetailRight;
    const bool serviceEnabled;
    const bool debugEnabled;
    const bool enableSyncMsgHandler;
    const int retryTimes;
    const int openDelayMs;
    std::atomic<int> msgTimeout;

    std::string devOpPassword; // written by initialize_impl, before any request; never logged
    std::thread serviceThread;
    BoardJobs rightJobs;             // on `taskRunner`
    mutable std::mutex fullModeLock; // guards `fullModeBoards`
    std::map<std::string, int, std::less<>> fullModeBoards;
    mutable std::mutex asyncSeqLock; // guards `asyncSeqByBoard`
    std::map<std::string, int, std::less<>> asyncSeqByBoard;
    host::CRunnableTask taskRunner; // last, because its jobs use the rest
};

} // namespace Q7
