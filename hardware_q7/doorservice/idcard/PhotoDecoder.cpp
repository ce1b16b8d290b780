#include "hardware_q7/doorservice/idcard/PhotoDecoder.h"

#include "hardware_q7/doorservice/utility/FileData.h"
#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "hardware_q7/doorservice/utility/ServiceState.h"
#include "hardware_q7/doorservice/utility/Setting.h"
#include "host/TQString.h"
#include "platform/Child.h"
#include "platform/File.h"
#include "platform/Path.h"
#include "platform/Process.h"
#include "platform/SharedLibrary.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

namespace Q7 {

constinit std::atomic<PhotoDecoder*> photoDecoder = nullptr;

namespace {

const ReadOnce<int> parseImageMode{IniFile::service, "data", "parse-image", 1};
const ReadOnce<int> badImageRepeatLimit{IniFile::driver, "q7", "bad-image-repeat-cnt", 10};

enum ParseImageMode { storeOnly = 0, decode = 1, decodeWithoutLibrary = 2 };

constexpr std::string_view wltMark = "WLf";
constexpr int bitmapPolls = 20;
constexpr auto bitmapPollInterval = std::chrono::milliseconds{50};

std::mutex decodeLock;   // one decode at a time; only tried
std::mutex wltWriteLock; // held while a raw photo is written

// The library stays loaded once found; a failed load is not tried again.
struct DecoderLibrary {
    std::unique_ptr<platform::SharedLibrary> library;
    GetBmpFunction* getBmp = nullptr;
};

DecoderLibrary loadLibrary() {
    const auto file = platform::nativePath(serviceDir() + "\\" + decoderLibraryFile);
    if (!std::filesystem::exists(file))
        return {};
    try {
        DecoderLibrary loaded{std::make_unique<platform::SharedLibrary>(file)};
        loaded.getBmp = loaded.library->find<GetBmpFunction>("GetBmp");
        return loaded;
    } catch (const std::runtime_error& error) {
        serviceLog("load %s failed: %s\n", decoderLibraryFile, error.what());
        return {};
    }
}

// The program that this module started. It is ended when another takes its place, and outlives the module, which
// ends it only when `[q7] kill-dewlt-atexit` asks (`endDecoderProcess`).
class DecoderProcess {
public:
    DecoderProcess() = default;
    DecoderProcess(const DecoderProcess&) = delete;
    DecoderProcess& operator=(const DecoderProcess&) = delete;
    ~DecoderProcess() { platform::Child::release(std::move(child)); }

    void start(const std::string& exePath) {
        const std::lock_guard guard{lock};
        child.reset();
        const auto program = std::filesystem::absolute(platform::nativePath(exePath));
        child = platform::Child::start({program.string(), decoderArgument});
        if (!child)
            serviceLog("start wlt service failed\n");
    }

private:
    std::mutex lock; // guards `child`
    std::unique_ptr<platform::Child> child;
};

constinit DecoderProcess decoderProcess;

bool isOwnDecoder(int processId) {
    // Read from the end, because an interpreter stands before the name of a script.
    const auto words = platform::commandLineOf(processId);
    return words.size() >= 2 && words.back() == decoderArgument &&
           platform::nativePath(words[words.size() - 2]).filename() == decoderProgramFile &&
           platform::sharesWorkingDirectory(processId);
}

std::string bitmapPathOf(const std::string& wltPath) {
    constexpr std::string_view wlt = ".wlt";
    const std::string_view stem{wltPath.data(), wltPath.size() - (wltPath.ends_with(wlt) ? wlt.size() : 0)};
    return std::string{stem} + ".bmp";
}

bool waitForBitmap(const std::string& bitmapPath) {
    for (int poll = 0; poll < bitmapPolls; ++poll) {
        if (platform::fileSize(bitmapPath) > 0)
            return true;
        std::this_thread::sleep_for(bitmapPollInterval);
    }
    return false;
}

int decodeByProcess(const std::string& wltPath) {
    startWltService(decoderPidFile, decoderProgramFile);
    serviceLog("do parse(service)\n");
    const int result = waitForBitmap(bitmapPathOf(wltPath)) ? 1 : -1;
    serviceLog("do parse(service) return %d\n", result);
    return result;
}

int decodeInProcess(GetBmpFunction* getBmp, const std::string& wltPath) {
    serviceLog("do parse(local)\n");
    const int result = getBmp(platform::nativePath(wltPath).c_str(), 1);
    serviceLog("do parse(local) return %d\n", result);
    return result;
}

void storeUndecoded(const std::string& id, Bytes photo) {
    const std::string file = photoFileOf(id, ".wlt");
    const std::lock_guard guard{wltWriteLock};
    if (!platform::fileExists(file))
        writeBinaryFileData(file, photo);
}

void copyTo(const std::string& from, const std::string& target) {
    if (!target.empty())
        platform::copyFile(from, target);
}

} // namespace

int parseImageSetting() {
    return parseImageMode.get();
}

int parseImage(const std::string& id, const std::string* targetPath, Bytes photo, bool fromLocalReader) {
    platform::createFolder("img");
    platform::createFolder("bmp");
    if (!id.empty() && !platform::isPlainName(id)) {
        serviceLog("id is no plain name, IGNORE parseImage\n");
        return 0;
    }
    if (!fromLocalReader && parseImageSetting() == storeOnly) {
        if (!id.empty())
            storeUndecoded(id, photo);
        return 0;
    }

    const std::string temporaryWlt = id + "__.wlt";
    const std::string temporaryBitmap = id + "__.bmp";
    const std::string target = targetPath ? *targetPath : std::string{};
    PhotoDecoder* none = nullptr;
    photoDecoder.compare_exchange_strong(none, &parse2ndBmp_implement);

    if (id.empty() || copyCachedImage(id, target) == 0) {
        serviceLog("image exists, IGNORE parseImage, id=%s, param=%s, path=%.1024s\n", id.c_str(), target.c_str(),
                   platform::pathText(std::filesystem::current_path()).c_str());
        return 0;
    }

    serviceLog("will parse wlt file=%s\n", temporaryWlt.c_str());
    if (photoDecoder.load()(temporaryWlt, photo) == 1) {
        const std::string bitmap = photoFileOf(id);
        platform::copyFile(temporaryBitmap, bitmap);
        copyTo(bitmap, target);
        copyCachedImage(id, target);
        platform::removeFile(temporaryBitmap);
    } else if (parseImageSetting() == decodeWithoutLibrary) {
        platform::removeFile(temporaryWlt);
    }
    return 0;
}

int copyCachedImage(const std::string& id, const std::string& targetPath) {
    if (!platform::isPlainName(id))
        return -1;
    const std::string decoded = photoFileOf(id);
    const std::string copy = ".\\bmp\\" + id + ".bmp";
    if (platform::fileExists(decoded)) {
        platform::copyFile(decoded, copy);
        copyTo(decoded, targetPath);
        return 0;
    }
    if (platform::fileExists(copy)) {
        platform::copyFile(copy, decoded);
        copyTo(copy, targetPath);
        return 0;
    }
    return -1;
}

int parse2ndBmp_implement(const std::string& wltPath, Bytes data) {
    GetBmpFunction* const getBmp = loadGetBmp();
    const bool byProcess = platform::fileExists(decoderProgramFile);
    if (!getBmp && !byProcess)
        return 0;
    if (!asText(data).starts_with(wltMark) || isBadWlt(data))
        return 0;

    const std::unique_lock guard{decodeLock, std::try_to_lock};
    if (!guard.owns_lock())
        return 0;
    // A bitmap left from an earlier decode must not pass for this one's.
    platform::removeFile(bitmapPathOf(wltPath));
    if (writeBinaryFileData(wltPath, data) != 0)
        return 0;
    return byProcess ? decodeByProcess(wltPath) : decodeInProcess(getBmp, wltPath);
}

GetBmpFunction* loadGetBmp() {
    if (parseImageSetting() == decodeWithoutLibrary)
        return nullptr;
    static const DecoderLibrary loaded = loadLibrary();
    return loaded.getBmp;
}

bool isBadWlt(Bytes data) {
    const int limit = badImageRepeatLimit.get();
    std::uint8_t previous = 0;
    int repeats = 0;
    for (const std::uint8_t byte : data) {
        repeats = byte == previous ? repeats + 1 : 0;
        if (repeats > limit)
            return true;
        previous = byte;
    }
    return false;
}

void startWltService(const std::string& pidFile, const std::string& exePath) {
    const int processId = host::TQString::GetInt(readTextFile(pidFile));
    if (processId != 0 && isProcessAlive(processId) == 0 && isOwnDecoder(processId))
        return;
    serviceLog("start wlt service\n");
    decoderProcess.start(exePath);
}

int isProcessAlive(int pid) {
    return platform::isProcessRunning(pid) ? 0 : -1;
}

void endDecoderProcess() {
    const int processId = host::TQString::GetInt(readTextFile(decoderPidFile));
    if (isOwnDecoder(processId))
        platform::killProcess(processId);
}

} // namespace Q7
