#include "hardware_q7/doorservice/ReceivePath.h"

#include "hardware_q7/doorservice/InjectionWatch.h"
#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "hardware_q7/doorservice/utility/Setting.h"
#include "platform/File.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <climits>
#include <utility>

namespace Q7 {
namespace {

const ReadOnce<int> emptyMessageIsNull{IniFile::local, "net", "empty-msg-as-null-msg", 1};
const ReadOnce<int> maxNullReads{IniFile::local, "net", "recv-null-max-times", 30};
const ReadOnce<int> maxPackagesPerTurn{IniFile::local, "net", "max-cache-package-count", 100};

// One byte for every three characters, as in "c8 04 00".
OwnedBytes fromSpacedHex(std::string_view text) {
    OwnedBytes bytes;
    for (std::size_t at = 0; at < text.size(); at += 3) {
        const std::string_view digits = text.substr(at, 2);
        std::uint8_t byte = 0;
        if (std::from_chars(digits.data(), digits.data() + digits.size(), byte, 16).ec == std::errc{})
            bytes.push_back(byte);
    }
    return bytes;
}

// The bytes that a tester has put in place of the next receive. A file that cannot be deleted is ignored, or it
// would replace all input for good.
std::optional<OwnedBytes> takeInjectedBytes() {
    constexpr const char* textFile = ".\\socket-msg.txt";
    constexpr const char* binaryFile = ".\\socket-msg.bin";
    if (!InjectionWatch::mayHaveFiles())
        return std::nullopt;
    std::optional<OwnedBytes> injected;
    if (const auto text = platform::readFile(textFile); text && platform::removeFile(textFile))
        injected = fromSpacedHex(platform::fromCrLf(*text));
    if (const auto raw = platform::readFile(binaryFile); raw && !raw->empty() && platform::removeFile(binaryFile))
        injected = copyOf(asBytes(*raw));
    if (!platform::fileExists(textFile) && !platform::fileExists(binaryFile))
        InjectionWatch::filesAreAbsent();
    return injected;
}

} // namespace

template <class Step>
ReceivePath::Outcome ReceivePath::guarded(Step step) {
    Outcome outcome = Outcome::done;
    try {
        outcome = step();
    } catch (const std::exception& error) {
        serviceLog("网络通信：处理接收的数据失败(%s)\n", error.what());
        discardUnparsable(inbox);
    }
    handOverAnswers();
    return outcome;
}

ReceivePath::Outcome ReceivePath::processReceived() {
    return guarded([this] { return receiveOnce(); });
}

ReceivePath::Outcome ReceivePath::takePackages() {
    return guarded([this] { return takeAll(); });
}

ReceivePath::Outcome ReceivePath::receiveOnce() {
    serviceDebugLog("网络通信：从地址%s接收数据\n", inbox.remote.c_str());
    std::array<std::uint8_t, receiveBufferSize> received;
    ssize_t size = endpoint.recv(std::span{received}.first(inbox.room()));
    const int error = size < 0 ? errno : 0;
    serviceDebugLog("网络通信：从地址%s接收数据=>收到%zd字节\n", inbox.remote.c_str(), size);

    if (const auto injected = takeInjectedBytes()) {
        inbox.resetReceiveBuffer();
        inbox.append(*injected);
        size = std::ssize(inbox.held());
    } else if (size > 0) {
        inbox.append(atMost(received, static_cast<std::size_t>(size)));
    }

    if (size < 0 || (size == 0 && (endpoint.hasEnded() || emptyMessageIsNull.get() != 0)))
        return countEmptyReceive(error);
    if (endpoint.nullReadCount != 0)
        serviceLog("未读到数据%d次后恢复正常，收到%zd字节\n", std::exchange(endpoint.nullReadCount, 0), size);
    return takeAll();
}

ReceivePath::Outcome ReceivePath::takeAll() {
    for (int pass = 1;; ++pass) {
        serviceDebugLog("网络通信：第%d次处理缓冲区=>开始\n", pass);
        const bool hasTaken = parsePackage();
        serviceDebugLog("网络通信：第%d次处理缓冲区=>结束\n", pass);
        if (!hasTaken)
            return Outcome::done;
        if (pass > maxPackagesPerTurn.get())
            return inbox.held().empty() ? Outcome::done : Outcome::backlog;
    }
}

// A connection that has ended stays readable, so waiting for the limit would only spin the event loop.
ReceivePath::Outcome ReceivePath::countEmptyReceive(int error) {
    endpoint.nullReadCount += endpoint.nullReadCount < INT_MAX ? 1 : 0;
    if (!endpoint.hasEnded() && endpoint.nullReadCount <= maxNullReads.get()) {
        serviceLog("未收到任何数据(%d次)\n", endpoint.nullReadCount);
        return Outcome::done;
    }
    serviceLog("未收到任何数据(%d次,err=%d,INT=%d)，关闭通信句柄。对端=%s\n", maxNullReads.get(), error, EINTR,
               inbox.remote.c_str());
    return Outcome::givenUp;
}

} // namespace Q7
