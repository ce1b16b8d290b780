#include "q7host/Commands.h"

#include "host/EventManager.h"
#include "host/InfoExt.h"
#include "host/TQString.h"
#include "platform/Text.h"
#include "q7host/ParameterText.h"
#include "q7host/RightsFile.h"
#include "q7host/Upload.h"

#include <algorithm>
#include <climits>
#include <set>

namespace q7host {
namespace {

// clang-format off
constexpr Parameter door{"DOOR", Number{&Arguments::door, 1, 255}, "The door, counted from 1"};
// For a later door the driver sends nothing and still reports success.
constexpr Parameter settableDoor{"DOOR", Number{&Arguments::door, 1, 3}, door.help};
constexpr Parameter operation{"--operation", Number{&Arguments::operation, 1, 7},
    "4, the default, opens for [q7] open-delayms; 1 to 3 send fixed actions; 5, 6 and 7 set mode 3, 1 and 2",
    Presence::optional};
constexpr Parameter mode{"MODE", Number{&Arguments::mode, 1, 3},
    "1: relay contact always closed, 2: always open, 3: the controller decides"};
constexpr Parameter milliseconds{"MILLISECONDS", Number{&Arguments::milliseconds, 0, host::ItfDoor::keepDuration - 1},
    "How long the door opens for a pass; unchanged when left out", Presence::optional};
constexpr Parameter sound{"NUMBER", Number{&Arguments::sound, 0, 255}, "The sound's number"};
constexpr Parameter card{"CARD", Text{&Arguments::card}, "The card number as the controller knows it"};
constexpr Parameter from{"--from", TimeText{&Arguments::from}, "Valid from; 2000-01-01 00:00:00 when left out",
    Presence::optional};
constexpr Parameter until{"--until", TimeText{&Arguments::until}, "Valid until; 2099-12-31 23:59:59 when left out",
    Presence::optional};
constexpr Parameter readers{"--readers", Number{&Arguments::readers, 0, 0xFF'FFFF'FFFF},
    "The readers that the card opens, bit 0 for reader 1; 255 when left out", Presence::optional};
constexpr Parameter zone{"--zone", Number{&Arguments::zone, 0, 65535}, "The time zone; 0 when left out",
    Presence::optional};
constexpr Parameter count{"--count", Number{&Arguments::count, 0, 65535},
    "The passes that are left; 65535 when left out", Presence::optional};
constexpr Parameter rightsFile{"FILE", FileName{&Arguments::file},
    "One right a line: card,from,until,readers,zone,count, as put-right takes them"};
constexpr Parameter recordIndex{"INDEX", Number{&Arguments::index, 0, INT_MAX - 1},
    "The record's position in the controller's log, counted from 0"};
constexpr Parameter commandText{"TEXT", Text{&Arguments::text}, "The text command, at most 511 bytes"};
constexpr Parameter via{"--via", FormText{&Arguments::via, isEndpointText, "IP:PORT"},
    "Reach the controllers through this address; a broadcast to port 65534 when left out", Presence::optional};
constexpr Parameter mac{"MAC", FormText{&Arguments::mac, isMacText, "xx.xx.xx.xx.xx.xx"},
    "The controller's MAC address, as search shows it"};
constexpr Parameter ip{"--ip", FormText{&Arguments::ip, isIpv4Text, "IP"}, "The controller's new IP address"};
constexpr Parameter mask{"--mask", FormText{&Arguments::mask, isIpv4Text, "IP"}, "Its subnet mask"};
constexpr Parameter gate{"--gate", FormText{&Arguments::gate, isIpv4Text, "IP"}, "Its gateway"};
constexpr Parameter server{"--server", FormText{&Arguments::server, isEndpointText, "IP:PORT"},
    "The computer and port that it reports to; unchanged when left out", Presence::optional};
constexpr Parameter name{"--name", Text{&Arguments::name},
    "Its name, of which 15 bytes in GBK are kept; unchanged when left out", Presence::optional};
// clang-format on

// Where site commands reach every controller that listens.
constexpr const char* everyController = "255.255.255.255:65534";

Outcome confirmed(int code) {
    return {code, {{"result", "confirmed"}}};
}

// For the frames whose answer the driver does not wait for.
Outcome sent(int code) {
    return {code, {{"result", "sent"}}};
}

// A site may have the driver open doors past the communicator, and then it awaits no answer.
Outcome openDoor(const Call& call) {
    const int code =
        call.driver.openDoor(call.controller.address, call.arguments.door, call.arguments.operation, call.comm);
    return call.comm->hasReceivedSinceLastSend() ? confirmed(code) : sent(code);
}

Outcome setTime(const Call& call) {
    const platform::Time now = platform::now();
    return {call.driver.setTime(call.controller.board, now, call.comm), {{"time", host::TQString::GetTimeString(now)}}};
}

Outcome getMode(const Call& call) {
    int controlMode = 0;
    int time = 0;
    const int code =
        call.driver.getControlMode(call.controller.board, call.arguments.door, controlMode, time, call.comm);
    return {code, {{"mode", std::to_string(controlMode)}, {"milliseconds", std::to_string(time)}}};
}

Outcome setMode(const Call& call) {
    const Arguments& given = call.arguments;
    return sent(
        call.driver.setControlMode(call.controller.board, given.door, given.mode, given.milliseconds, call.comm));
}

Outcome playSound(const Call& call) {
    return sent(call.driver.playSound(call.controller.board, std::to_string(call.arguments.sound), {}, call.comm));
}

Outcome clearRecords(const Call& call) {
    return confirmed(call.driver.resetRecord(call.controller.board, 0, call.comm));
}

Outcome factoryReset(const Call& call) {
    return sent(call.driver.resetToFactory(call.controller.board, call.comm));
}

Values attributesOf(const host::HardwareInfo& info) {
    return {info.attributes.begin(), info.attributes.end()};
}

Outcome getInfo(const Call& call) {
    host::HardwareInfo info;
    const int code = call.driver.getVerInfo(call.controller.board, info, call.comm);
    return {code, attributesOf(info)};
}

Outcome getConfig(const Call& call) {
    host::HardwareInfo info{{{"getDevInfo", "1"}}};
    const int code = call.driver.getVerInfo(call.controller.board, info, call.comm);
    return {code, {}, {}, info.attributes["devInfo"]};
}

Outcome getTime(const Call& call) {
    host::HardwareInfo info{{{"getTime", "1"}}};
    const int code = call.driver.getVerInfo(call.controller.board, info, call.comm);
    return {code, {{"time", info.attributes["devTime"]}}};
}

Outcome getRecord(const Call& call) {
    host::CardRecord record;
    const int code = call.driver.readRecord(call.controller.board, call.arguments.index, record, call.comm);
    return {code,
            {{"swipeTime", record.swipeTime},
             {"cardNo", record.cardNo},
             {"doorIndex", std::to_string(record.doorIndex)},
             {"readerIndex", std::to_string(record.readerIndex)},
             {"passed", record.passed ? "1" : "0"},
             {"resultInfo", record.resultInfo},
             {"recordFlags", std::to_string(record.recordFlags)}}};
}

Outcome done(int code) {
    return {code, {{"result", "done"}}};
}

host::PowerInfo rightOf(const std::string& card) {
    host::PowerInfo right;
    right.card = card;
    right.fullCard = card;
    return right;
}

Outcome putRight(const Call& call) {
    return done(call.driver.writePower(call.controller.board, rightFrom(call.arguments), call.comm));
}

Outcome getRight(const Call& call) {
    host::PowerInfo right = rightOf(call.arguments.card);
    const int code = call.driver.readPower(call.controller.board, -1, right, call.comm);
    return {code,
            {{"card", right.fullCard},
             {"from", right.startTime},
             {"until", right.endTime},
             {"readers", std::to_string(right.readerMask)},
             {"zone", std::to_string(right.timeZones[0])},
             {"count", right.remainCountText},
             {"position", right.staffNumber}}};
}

Outcome sendText(const Call& call) {
    return confirmed(call.driver.setOption(call.controller.board, "callCmd", call.arguments.text, "", 0, call.comm));
}

// Why a site command heard nothing.
std::string silenceOf(const Call& call, const std::string& asked) {
    if (const std::error_code error = call.comm->lastSendError())
        return "cannot send " + asked + ": " + error.message();
    return asked + " found no controller that answered with its description";
}

void addDevice(Values& values, std::size_t number, const host::IpDeviceInfo& device) {
    values.insert(values.end(), {{"device", std::to_string(number)},
                                 {"id", std::to_string(device.id)},
                                 {"name", device.name},
                                 {"mac", device.mac},
                                 {"ip", device.ip},
                                 {"mask", device.mask},
                                 {"gate", device.gate},
                                 {"port", device.port},
                                 {"flag", device.flag},
                                 {"server", device.server},
                                 {"areaServer", device.areaServer},
                                 {"groupNo", device.groupNo},
                                 {"deviceNo", device.deviceNo}});
    for (const auto& [key, value] : device.attributes)
        values.emplace_back("attribute." + key, value);
}

// The driver's time-out also bounds the whole search, in seconds.
Outcome search(const Call& call) {
    std::vector<host::IpDeviceInfo> found;
    const int code = call.driver.serachIpDevice(found, "", call.driver.getTimeout(), call.comm);
    Values values{{"found", std::to_string(found.size())}};
    for (std::size_t index = 0; index < found.size(); ++index)
        addDevice(values, index + 1, found[index]);
    return {code, values, code == 0 ? "" : silenceOf(call, "the search")};
}

Outcome setIp(const Call& call) {
    const Arguments& given = call.arguments;
    host::IpDeviceInfo device;
    device.mac = given.mac;
    device.ip = given.ip;
    device.mask = given.mask;
    device.gate = given.gate;
    device.server = given.server;
    device.name = given.name;
    const int code = call.driver.configIpDevice(device, call.comm);
    const std::string reason = "no controller with MAC " + given.mac +
                               " answered the search, or it did not confirm its new settings (see log/host.log)";
    return {code, {{"result", "confirmed"}}, code == 0 ? "" : reason};
}

Outcome deleteRight(const Call& call) {
    host::PowerInfo right = rightOf(call.arguments.card);
    right.readerMask = call.arguments.readers;
    return done(call.driver.deletePower(call.controller.board, right, call.comm));
}

Outcome clearRights(const Call& call) {
    return done(call.driver.resetPowers(call.controller.board, call.comm));
}

// Whether the module's driver took the row over: its listener gave 0.
bool isReplayed(host::EvInfoExt& row) {
    const std::vector<int> results = host::CEventManager::Instance()->notify(host::queuedRightEvent, 0, &row);
    return std::ranges::count(results, 0) > 0 && std::ranges::all_of(results, [](int result) {
               return result == 0 || result == host::CEventHandler::notHandled;
           });
}

// The rows queued now, oldest first. Once one of a controller fails, its later rows wait too, so that none overtakes
// it.
Outcome replayRights(const Call& /*call*/) {
    std::vector<host::EvInfoExt> rows;
    if (host::databaseAccess::queryInfoExt("doorRightOp", "", "", rows) != 0)
        return {-1, {}, "the queued rights in data/host.db cannot be read"};

    std::set<std::string> stopped;
    std::string reason;
    int replayed = 0;
    for (host::EvInfoExt& row : rows) {
        const std::string board = row.text(5);
        if (stopped.contains(board))
            continue;
        if (isReplayed(row) && host::databaseAccess::deleteInfoExt(row.id) == 0) {
            ++replayed;
            continue;
        }
        stopped.insert(board);
        reason += (reason.empty() ? "" : "; ") + platform::formatText("row %d of controller ", row.id) + board +
                  " failed, so it and the later rows of that controller are kept";
    }
    const Values values{{"replayed", std::to_string(replayed)},
                        {"kept", std::to_string(static_cast<int>(rows.size()) - replayed)}};
    return {stopped.empty() ? 0 : -1, values, reason};
}

} // namespace

std::span<const Command> commands() {
    static const std::vector<Command> table{
        {"open-door", "Open a door", {door, operation}, openDoor},
        {"set-time", "Set a controller's clock to this computer's local time", {}, setTime},
        {"get-mode", "Show a door's control mode and open duration", {door}, getMode},
        {"set-mode", "Set a door's control mode and open duration", {settableDoor, mode, milliseconds}, setMode},
        {"play-sound", "Play one of a controller's sounds", {sound}, playSound},
        {"clear-records", "Clear a controller's record memory (asks first)", {}, clearRecords},
        {"factory-reset", "Restore factory settings (asks first)", {}, factoryReset, "Restore factory settings?"},
        {"get-info", "Show a controller's version, addresses and counters", {}, getInfo},
        {"get-config", "Show a controller's whole configuration", {}, getConfig},
        {"get-time", "Show a controller's clock", {}, getTime},
        {"get-record", "Show the record at a position of a controller's log", {recordIndex}, getRecord},
        {"put-right", "Give a card a right on a controller", {card, from, until, readers, zone, count}, putRight},
        {"get-right", "Show the right that a controller holds for a card", {card}, getRight},
        {"delete-right", "Take a card's right from a controller", {card}, deleteRight},
        {"clear-rights",
         "Take every right from a controller (asks first)",
         {},
         clearRights,
         "Delete every right that the controller holds?"},
        {"replay-rights",
         "Offer each right operation that waits in data/host.db to its controller again",
         {},
         replayRights,
         nullptr,
         Scope::site,
         // A job would give 0 before it ran, and the row would go although the operation might still fail.
         {{"enable-queue", "0"}}},
        {"upload",
         "Replace all rights of a controller by those of a file, in one upload of its store (asks first)",
         {rightsFile},
         uploadRights,
         "Replace every right that the controller holds by those of the file?",
         Scope::controller,
         {{"enable-passive", "0"}, {"enable-queue", "0"}},
         uploadRefusal},
        {"send-text", "Send a text command to a controller", {commandText}, sendText},
        {"search",
         "Find the controllers that answer a search, and show what each says of itself",
         {via},
         search,
         nullptr,
         Scope::site,
         {},
         nullptr,
         everyController},
        {"set-ip",
         "Give the controller with that MAC address new network settings",
         {mac, ip, mask, gate, server, name, via},
         setIp,
         nullptr,
         Scope::site,
         {},
         nullptr,
         everyController},
    };
    return table;
}

} // namespace q7host
