#include "hardware_q7/HookSettings.h"
#include "hardware_q7/ReportHooks.h"
#include "host/EventManager.h"
#include "host/HostDatabase.h"
#include "host/HostEvents.h"
#include "host/Session.h"
#include "host/TQString.h"
#include "host/Translation.h"
#include "platform/File.h"
#include "platform/Text.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace Q7 {
namespace {

using Seconds = std::int64_t;

struct PendingSignal {
    Seconds time = 0;
    int number = 0;
};

enum class Direction { none = 0, first = 1, second = 2 };

// What one report asks for, decided under the lock and done without it.
struct SignalSteps {
    struct Change {
        int number;        // from 1
        int state;         // 0 or 1
        int appValue = -1; // the value of an application signal to pass on, or -1
        bool isDirectionSignal = false;
        Direction direction = Direction::none;
    };
    std::vector<Change> changes;
    bool hadRecentScan = false;
};

// A table of devices, which come as texts from the network. An entry that no check would find recent any more is
// dropped once the table has doubled since the last sweep, so that the table holds only the devices of the last
// few seconds, whatever texts arrive.
template <class Entry>
struct DeviceTable {
    static constexpr std::size_t firstSweepSize = 64;

    std::map<std::string, Entry, std::less<>> entries;
    std::size_t sweepSize = firstSweepSize;

    template <class IsRecent>
    void put(std::string_view device, Entry entry, IsRecent isRecent) {
        entries.insert_or_assign(std::string{device}, entry);
        if (entries.size() < sweepSize)
            return;
        std::erase_if(entries, [&](const auto& held) { return !isRecent(held.second); });
        sweepSize = std::max(firstSweepSize, 2 * entries.size());
    }
};

std::mutex stateLock; // guards what follows, for the life of the process
DeviceTable<Seconds> lastScanTime;
DeviceTable<PendingSignal> pendingDirection;
std::set<int> directionSignals;

constexpr int signalCount = 32;
constexpr int infoCount = 8;
constexpr std::uint32_t applicationSignalType = 11;

Seconds secondsOf(platform::Time time) {
    return std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
}

int applicationValue(std::span<const std::uint32_t> info, int number) {
    if (hookSettings().appSignal != 1 || number > infoCount || info.size() < infoCount)
        return -1;
    const std::uint32_t entry = info[static_cast<std::size_t>(number - 1)];
    const std::uint32_t value = (entry >> 16U) & 0xFFU;
    return (entry & 0xFFU) == applicationSignalType && value != 0 ? static_cast<int>(value) : -1;
}

bool isRecentScan(Seconds scan, Seconds now) {
    const int ignoreScan = dirSignalIgnoreScan();
    return ignoreScan != 0 && scan + ignoreScan > now;
}

bool isYoungSignal(const PendingSignal& pending, Seconds now) {
    return now - pending.time < hookSettings().dirSignalTimeouts;
}

// A rising direction signal either matches the device's pending one or becomes it. Called under `stateLock`.
Direction matchDirection(std::string_view device, int number, Seconds now) {
    auto pending = pendingDirection.entries.find(device);
    if (pending != pendingDirection.entries.end() && isYoungSignal(pending->second, now)) {
        if (pending->second.number == number) {
            pending->second.time = now;
            return Direction::none;
        }
        const Direction direction = pending->second.number < number ? Direction::first : Direction::second;
        pendingDirection.entries.erase(pending);
        return direction;
    }
    pendingDirection.put(device, PendingSignal{now, number},
                         [now](const PendingSignal& held) { return isYoungSignal(held, now); });
    return Direction::none;
}

SignalSteps decide(std::string_view device, int newBits, int oldBits, std::span<const std::uint32_t> info, Seconds now,
                   const std::set<int>& configuredSignals) {
    const std::lock_guard guard{stateLock};
    SignalSteps steps;
    if (const auto scan = lastScanTime.entries.find(device); scan != lastScanTime.entries.end())
        steps.hadRecentScan = isRecentScan(scan->second, now);
    if (directionSignals.empty())
        directionSignals = configuredSignals;

    const auto newSet = static_cast<std::uint32_t>(newBits);
    const auto oldSet = static_cast<std::uint32_t>(oldBits);
    for (int number = 1; number <= signalCount; ++number) {
        const std::uint32_t bit = 1U << static_cast<unsigned>(number - 1);
        if ((newSet & bit) == (oldSet & bit))
            continue;
        SignalSteps::Change change{number, (newSet & bit) != 0 ? 1 : 0, applicationValue(info, number)};
        if (change.state == 1 && directionSignals.contains(number)) {
            change.isDirectionSignal = true;
            change.direction = matchDirection(device, number, now);
        }
        steps.changes.push_back(change);
    }
    return steps;
}

void notify(int event, std::intptr_t param, std::string_view device) {
    std::string text{device};
    host::CEventManager::Instance()->notify(event, param, text.data());
}

void appendSignalLine(std::string_view device, int number, platform::Time now) {
    const std::string line =
        platform::fillTemplate(host::translateCode("%s 控制器%s 信号%d触发\n"),
                               {host::TQString::GetTimeString(now), std::string{device}, std::to_string(number)});
    if (const auto file = platform::OutputFile::open(".\\signal.txt", platform::WriteMode::appendText))
        file->write(line);
}

void logPass(std::string_view device, Direction direction, platform::Time now) {
    const host::OperatorSession session = host::getSession("");
    host::CardReadLog row;
    row.category = "door";
    row.type = 5;
    row.operatorId = session.operatorId;
    row.operatorName = session.operatorName;
    row.person = host::translateCode("系统");
    row.time = now;
    row.direction = std::to_string(static_cast<int>(direction));
    row.result = "1";
    row.source = "3";
    row.device = device;
    host::databaseAccess::addCardReadLog(row, 0xFFFFFFFF);
}

} // namespace

void handleSignalReport(std::string_view device, int newBits, int oldBits, std::span<const std::uint32_t> info) {
    const auto low = [](int bits) { return static_cast<std::uint32_t>(bits) & 0xFFU; };
    if (low(newBits) == 0 && low(oldBits) == 0xFF)
        return;
    const platform::Time now = platform::now();
    if (newBits == 0 && oldBits == 0) {
        const Seconds seen = secondsOf(now);
        const std::lock_guard guard{stateLock};
        lastScanTime.put(device, seen, [seen](Seconds held) { return isRecentScan(held, seen); });
        return;
    }

    bool mustReadSignals = false;
    {
        const std::lock_guard guard{stateLock};
        mustReadSignals = directionSignals.empty();
    }
    const std::set<int> configuredSignals = mustReadSignals ? dirSignals() : std::set<int>{};
    const SignalSteps steps = decide(device, newBits, oldBits, info, secondsOf(now), configuredSignals);

    for (const SignalSteps::Change& change : steps.changes) {
        notify(host::signalChangeEvent, change.number * 65536 + change.state, device);
        if (change.appValue >= 0)
            notify(host::applicationSignalEvent, change.appValue, device);
        if (!change.isDirectionSignal)
            continue;
        appendSignalLine(device, change.number, now);
        if (change.direction != Direction::none && !steps.hadRecentScan)
            logPass(device, change.direction, now);
    }
}

} // namespace Q7
