#include "hardware_q7/doorservice/idcard/LocalReader.h"

#include "hardware_q7/doorservice/idcard/IdCardText.h"
#include "hardware_q7/doorservice/idcard/PhotoDecoder.h"
#include "hardware_q7/doorservice/utility/RunningPause.h"
#include "hardware_q7/doorservice/utility/Setting.h"
#include "hardware_q7/protocol/IdCardBlock.h"
#include "platform/Path.h"
#include "platform/SharedLibrary.h"
#include "platform/Text.h"

#include <array>
#include <stdexcept>

namespace Q7 {
namespace {

constexpr Setting<int> localReaderSwitch{IniFile::local, "port", "fix", 0};
constexpr Setting<int> fixedPort{IniFile::service, "port", "fix", -1};
constexpr Setting<int> firstSerialPort{IniFile::service, "port", "start", -1};
constexpr Setting<int> wantedBaud{IniFile::service, "port", "combaud", 0};
constexpr Setting<int> libraryOpensPort{IniFile::service, "common", "openinif", 0};
constexpr Setting<int> checkDeviceId{IniFile::service, "common", "check-dev-id", 1};
const ReadOnce<int> resetAfterRead{IniFile::service, "common", "reset", 0};

constexpr const char* readerLibraryFile = ".\\sdtapi.dll";

constexpr int scanAll = -1;
constexpr int firstUsbPort = 1001;
constexpr int lastUsbPort = 1016;
constexpr int lastSerialPort = 16;
constexpr int firstUnknownPort = lastUsbPort + 1;

constexpr auto failedOpenPause = std::chrono::milliseconds{5000};

constexpr std::size_t samIdSize = 128;
constexpr std::size_t searchResultSize = 4;
constexpr std::size_t selectResultSize = 8;
constexpr std::size_t textBufferSize = 512;
constexpr std::size_t appendedBufferSize = 1024;
constexpr std::size_t photoBufferSize = 4024;

bool isReaderPort(int port) {
    return port >= 1 && port <= lastUsbPort;
}

std::unique_ptr<platform::SharedLibrary> loadLibrary(std::string_view file) {
    try {
        return std::make_unique<platform::SharedLibrary>(platform::nativePath(file));
    } catch (const std::runtime_error&) {
        return nullptr; // a reader that is not set up; the next read tries again
    }
}

template <class Function>
bool find(const platform::SharedLibrary& library, const char* name, Function*& entry) {
    entry = library.find<Function>(name);
    return entry != nullptr;
}

// UCS-2, little-endian, up to its first zero character.
std::u16string wideTextOf(Bytes bytes) {
    std::u16string text;
    for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) {
        const auto character = static_cast<char16_t>(bytes[at] | (bytes[at + 1] << 8U));
        if (character == u'\0')
            break;
        text += character;
    }
    return text;
}

} // namespace

std::vector<int> portsToTry(int fix, int start) {
    if (fix != scanAll)
        return {fix};
    std::vector<int> ports;
    for (int port = firstUsbPort; port <= lastUsbPort; ++port)
        ports.push_back(port);
    const int firstSerial = start < 1 || start > lastSerialPort ? 1 : start; // -1 is the setting's "from 1"
    for (int port = firstSerial; port <= lastSerialPort; ++port)
        ports.push_back(port);
    return ports;
}

CCardReader_SDT::CCardReader_SDT() = default;

CCardReader_SDT::~CCardReader_SDT() {
    close();
}

bool CCardReader_SDT::open() {
    if (load()) {
        const int start = firstSerialPort.get();
        const int baud = wantedBaud.get();
        ifOpen = libraryOpensPort.get();
        const bool checkDevId = checkDeviceId.get() != 0;
        for (const int candidate : portsToTry(fixedPort.get(), start)) {
            if (!take(candidate, checkDevId))
                continue;
            port = candidate;
            if (checkDevId && readSamId().empty())
                break;
            if (baud != 0) {
                unsigned int current = 0;
                entries.getCOMBaud(port, &current);
                entries.setCOMBaud(port, current, static_cast<unsigned int>(baud));
            }
            return true;
        }
    }
    pauseWhileRunning(failedOpenPause);
    close();
    return false;
}

// The photo decoding goes through the service's own photo decoder, which finds the same library in the service
// folder. It is loaded here all the same: a reader is only set up with the decoder beside it, and one without it
// would read cards whose holders never get a photo.
bool CCardReader_SDT::load() {
    sdtapiModule = loadLibrary(readerLibraryFile);
    wltModule = loadLibrary(std::string{".\\"} + decoderLibraryFile);
    if (!sdtapiModule || !wltModule)
        return false;
    const platform::SharedLibrary& library = *sdtapiModule;
    return find(library, "SDT_GetCOMBaud", entries.getCOMBaud) && find(library, "SDT_SetCOMBaud", entries.setCOMBaud) &&
           find(library, "SDT_OpenPort", entries.openPort) && find(library, "SDT_ClosePort", entries.closePort) &&
           find(library, "SDT_ResetSAM", entries.resetSAM) &&
           find(library, "SDT_GetSAMIDToStr", entries.getSAMIDToStr) &&
           find(library, "SDT_StartFindIDCard", entries.startFindIDCard) &&
           find(library, "SDT_SelectIDCard", entries.selectIDCard) &&
           find(library, "SDT_ReadBaseMsg", entries.readBaseMsg) &&
           find(library, "SDT_ReadNewAppMsg", entries.readNewAppMsg);
}

// A port that this opened and whose security module stays silent is closed again. Ports of 0 or less are never
// opened (`openPort`).
bool CCardReader_SDT::take(int candidate, bool checkDevId) {
    const bool opensItself = ifOpen != 0;
    if (opensItself)
        port = candidate;
    else if (openPort(candidate) != 0)
        return false;
    if (!checkDevId || !readSamId().empty())
        return true;
    if (!opensItself && candidate > 0)
        entries.closePort(candidate);
    port = 0;
    return false;
}

int CCardReader_SDT::openPort(int candidate) {
    if (candidate <= 0)
        return 0;
    if (entries.openPort(candidate) == sdt::success) {
        port = candidate;
        return 0;
    }
    if (candidate < firstUnknownPort) {
        entries.resetSAM(candidate, 0);
        entries.resetSAM(candidate, 1);
    }
    entries.closePort(candidate);
    return -1;
}

std::string CCardReader_SDT::readSamId() const {
    std::array<char, samIdSize> id{};
    if (!isReaderPort(port) || entries.getSAMIDToStr(port, id.data(), ifOpen) != sdt::success)
        return {};
    return std::string{platform::upToZero(std::string_view{id.data(), id.size()})};
}

bool CCardReader_SDT::readCard(std::string* text, host::PERSONINFOA& person, const std::string& photoTarget) const {
    const bool ok = readCardOnce(person, photoTarget) == 0;
    const int reset = resetAfterRead.get();
    if (reset != 0 && reset != -1)
        entries.resetSAM(port, ifOpen);
    if (text)
        *text = platform::formatText("端口%d", port);
    return ok;
}

int CCardReader_SDT::readCardOnce(host::PERSONINFOA& person, const std::string& photoTarget) const {
    std::array<std::uint8_t, searchResultSize> searchResult{};
    std::array<std::uint8_t, selectResultSize> selectResult{};
    std::array<std::uint8_t, textBufferSize> text{};
    std::array<std::uint8_t, appendedBufferSize> appended{};
    std::array<std::uint8_t, photoBufferSize> photo{};
    if (!isReaderPort(port))
        return -1;

    // A search that already answers with success counts as a selected card.
    int result = 0;
    bool selected = false;
    for (int attempt = 0; attempt < retries && !selected; ++attempt) {
        result = entries.startFindIDCard(port, searchResult.data(), ifOpen);
        if (result == sdt::cardFound) {
            result = entries.selectIDCard(port, selectResult.data(), ifOpen);
            selected = result == sdt::success;
        }
    }
    if (!selected && result != sdt::success)
        return -1;

    unsigned int textLength = 0;
    unsigned int photoLength = 0;
    if (entries.readBaseMsg(port, text.data(), &textLength, photo.data(), &photoLength, ifOpen) != sdt::success)
        return -1;
    unsigned int appendedLength = 0;
    entries.readNewAppMsg(port, appended.data(), &appendedLength, ifOpen);

    // A text that gives no name or number is a card all the same; its bad readings are kept behind a zeroed head.
    const Bytes cardText = Bytes{text}.first(std::min<std::size_t>(textLength, text.size()));
    Parse2ndMsg(person, cardText, wideTextOf(appended), 0);
    parseImage(host::textOf(person.idNumber), &photoTarget, Bytes{photo}.first(IdCardBlock::photoSize), true);
    return 0;
}

bool CCardReader_SDT::isPortOpen() const {
    return ifOpen == 0 && isReaderPort(port) && entries.closePort != nullptr;
}

void CCardReader_SDT::close() {
    if (isPortOpen())
        entries.closePort(port);
    entries = {};
    sdtapiModule.reset();
    wltModule.reset();
    port = 0;
    ifOpen = 0;
    retries = triesPerRead;
}

int readLocalIdCard(const std::string& photoTarget, std::string& text, host::PERSONINFOA& person) {
    if (localReaderSwitch.get() == 0)
        return -1;
    CCardReader_SDT reader;
    if (!reader.open())
        return -1;
    const bool ok = reader.readCard(&text, person, photoTarget);
    reader.close();
    return ok ? 0 : -1;
}

} // namespace Q7
