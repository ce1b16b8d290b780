#include "hardware_q7/doorservice/services/exchange/UpdownExchange.h"

#include "hardware_q7/doorservice/services/exchange/UpdownServer.h"
#include "hardware_q7/doorservice/utility/RunningPause.h"
#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "platform/CodePage.h"

#include <algorithm>
#include <atomic>

namespace Q7 {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr Setting<std::string> serverAddress{IniFile::local, "updown", "ip", ""};
constexpr Setting<int> serverPort{IniFile::local, "updown", "port", 3000};
constexpr Setting<int> connectSeconds{IniFile::local, "updown", "timeouts", 10};
const ReadOnce<int> answerSeconds{IniFile::local, "updown", "timeouts", 10};

// An answer ends with its root element; one that grows beyond the limit is cut there.
constexpr std::string_view rootEnd = "</paldor>";
constexpr std::size_t answerLimit = 1U << 20U;

std::atomic<milliseconds::rep> pauseMilliseconds = 2'000;

// A time-out below a second would let no server answer.
seconds timeoutOf(int value) {
    return seconds{std::max(value, 1)};
}

} // namespace

void setPauseBeforeRequests(milliseconds pause) {
    pauseMilliseconds = pause.count();
}

bool pauseBeforeRequest() {
    return pauseWhileRunning(milliseconds{pauseMilliseconds.load()});
}

std::optional<UpdownConnection> connectToServer() {
    std::optional<UpdownConnection> connection =
        UpdownConnection::open(serverAddress.get(), serverPort.get(), timeoutOf(connectSeconds.get()));
    if (!connection)
        serviceLog("failed to connect updown server\n");
    return connection;
}

std::optional<UpdownAnswer> updownExchange(const std::string& request, const UpdownConnection& connection) {
    const seconds timeout = timeoutOf(answerSeconds.get());
    const std::string bytes = platform::gbkToUtf8(request);
    const bool sent = connection.sendAll(bytes, timeout);
    serviceLog("updown send return %d\n", sent ? static_cast<int>(bytes.size()) : -1);
    if (!sent)
        return std::nullopt;

    std::string received;
    const UpdownConnection::End end = connection.receive(received, rootEnd, answerLimit, timeout);
    const bool isAnswer = !received.empty() || end == UpdownConnection::End::closed;
    serviceLog("updown recv return %d\n", isAnswer ? static_cast<int>(received.size()) : -1);
    if (!isAnswer)
        return std::nullopt;
    return UpdownAnswer{platform::utf8ToGbk(received), end == UpdownConnection::End::marked};
}

} // namespace Q7
