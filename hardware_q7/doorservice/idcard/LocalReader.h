#pragma once

#include "hardware_q7/doorservice/idcard/SdtApi.h"
#include "host/PersonInfo.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {
class SharedLibrary;
}

// An ID-card reader on the service's own computer, on a serial or USB port, driven through the reader's library
// ".\sdtapi.dll" of the working directory. Every read loads the libraries, finds the port, reads and closes all
// again, so that a reader plugged in, moved to another port or set up afresh is found at the next read.
//
// Settings of the service configuration, read at every `open`:
//   [port] fix           -1 scans the ports; any other value is the one port to use
//   [port] start         the first serial port of a scan; -1, or any other below 1 or above 16, is 1
//   [port] combaud       not 0: the rate that the port is set to once it is found
//   [common] openinif    not 0: the library opens and closes the port around each call, and this class never does
//   [common] check-dev-id  not 0: a port counts only when the reader's security module gives its id
// and `[common] reset`, read once per process: not 0 resets the security module after every read.
namespace Q7 {

// The ports that `open` tries, in order: the one port of `[port] fix`, or with -1 the USB ports 1001 to 1016 and
// then the serial ports from `start` to 16.
std::vector<int> portsToTry(int fix, int start);

// One reader for one read. Not shared between threads.
class CCardReader_SDT {
public:
    CCardReader_SDT();
    ~CCardReader_SDT(); // closes
    CCardReader_SDT(const CCardReader_SDT&) = delete;
    CCardReader_SDT& operator=(const CCardReader_SDT&) = delete;

    // Loads the libraries and takes the first port that the settings allow. When there is none, or a library or
    // one of its functions is missing, it waits five seconds (less once the service stops), closes and gives false.
    bool open();

    // One card into `person`, its photo to `photoTarget` as well as to the photo folders; "端口<port>" into `text`
    // when given, also after a failed read. True when a card was read, even one whose text gives no name or number.
    bool readCard(std::string* text, host::PERSONINFOA& person, const std::string& photoTarget) const;
    int readCardOnce(host::PERSONINFOA& person, const std::string& photoTarget) const; // 0, or -1 for no card

    // 0 when the port is open, or for a port of 0 or less, for which the library is not called. A port that does
    // not open is closed again, its security module reset first.
    int openPort(int candidate);

    // The security module's id, or an empty text.
    std::string readSamId() const;

    // Closes the port unless the library opens it itself, unloads the libraries and starts afresh.
    void close();

    int portInUse() const { return port; }

private:
    struct Entries {
        sdt::GetCOMBaud* getCOMBaud = nullptr;
        sdt::SetCOMBaud* setCOMBaud = nullptr;
        sdt::OpenPort* openPort = nullptr;
        sdt::ClosePort* closePort = nullptr;
        sdt::ResetSAM* resetSAM = nullptr;
        sdt::GetSAMIDToStr* getSAMIDToStr = nullptr;
        sdt::StartFindIDCard* startFindIDCard = nullptr;
        sdt::SelectIDCard* selectIDCard = nullptr;
        sdt::ReadBaseMsg* readBaseMsg = nullptr;
        sdt::ReadNewAppMsg* readNewAppMsg = nullptr;
    };

    bool load();
    bool take(int candidate, bool checkDevId);
    bool isPortOpen() const;

    static constexpr int triesPerRead = 5;

    int port = 0; // 0 for none
    std::unique_ptr<platform::SharedLibrary> sdtapiModule;
    std::unique_ptr<platform::SharedLibrary> wltModule;
    Entries entries;
    int ifOpen = 0;
    int retries = triesPerRead; // of the card search, per read
};

// One read of the local reader, from loading its library to closing it: 0 when a card was read into `person`,
// -1 otherwise. `[port] fix` 0 of ".\config.ini" switches the reader off: nothing is loaded. `text` receives
// "端口<port>"; the photo is copied to `photoTarget`.
int readLocalIdCard(const std::string& photoTarget, std::string& text, host::PERSONINFOA& person);

} // namespace Q7
