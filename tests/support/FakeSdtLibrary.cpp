// A stand-in for an ID-card reader's library, scripted by the working directory's files.
#include "tests/support/FakeSdt.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

namespace fake = test::fakeSdt;

constexpr int success = 144;
constexpr int cardFound = 159;
constexpr int noCard = 128;
constexpr int failure = 1;

std::string readAll(const char* file) {
    std::ostringstream content;
    content << std::ifstream{file, std::ios::binary}.rdbuf();
    return content.str();
}

std::map<std::string, std::string> script() {
    std::map<std::string, std::string> values;
    std::istringstream lines{readAll(fake::scriptFile)};
    for (std::string line; std::getline(lines, line);) {
        if (const auto equals = line.find('='); equals != std::string::npos)
            values[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return values;
}

std::string value(const std::string& key, const std::string& fallback = "") {
    const auto values = script();
    const auto found = values.find(key);
    return found == values.end() ? fallback : found->second;
}

int number(const std::string& key, int fallback) {
    const std::string text = value(key);
    return text.empty() ? fallback : std::stoi(text);
}

bool listed(const std::string& key, int port) {
    std::istringstream ports{value(key)};
    for (int listedPort = 0; ports >> listedPort;) {
        if (listedPort == port)
            return true;
    }
    return false;
}

int logged(const std::string& call, int result) {
    std::ofstream{fake::logFile, std::ios::app} << call << " = " << result << "\n";
    return result;
}

std::string arguments(std::initializer_list<long long> values) {
    std::string text;
    for (const long long argument : values)
        text += " " + std::to_string(argument);
    return text;
}

// At most `size` bytes of the file.
unsigned int copyFile(const char* file, unsigned char* buffer, std::size_t size) {
    const std::string content = readAll(file).substr(0, size);
    std::ranges::copy(content, buffer);
    return static_cast<unsigned int>(content.size());
}

} // namespace

// NOLINTNEXTLINE(cppcoreguidelines-macro-usage): ten exported functions alike
#define FAKE_SDT extern "C" [[gnu::visibility("default")]] int

FAKE_SDT SDT_OpenPort(int port) {
    return logged("OpenPort" + arguments({port}), listed("open", port) ? success : failure);
}

FAKE_SDT SDT_ClosePort(int port) {
    return logged("ClosePort" + arguments({port}), success);
}

FAKE_SDT SDT_ResetSAM(int port, int flag) {
    return logged("ResetSAM" + arguments({port, flag}), success);
}

FAKE_SDT SDT_GetSAMIDToStr(int port, char* id, int ifOpen) {
    if (!listed("samid", port))
        return logged("GetSAMIDToStr" + arguments({port, ifOpen}), failure);
    const std::string text = value("id", "05.01-20240309-0001").substr(0, 127);
    std::memcpy(id, text.c_str(), text.size() + 1);
    return logged("GetSAMIDToStr" + arguments({port, ifOpen}), success);
}

FAKE_SDT SDT_StartFindIDCard(int port, unsigned char* result, int ifOpen) {
    std::memset(result, 0, 4);
    const int found = number("card", 0) != 0 ? number("find", cardFound) : noCard;
    return logged("StartFindIDCard" + arguments({port, ifOpen}), found);
}

FAKE_SDT SDT_SelectIDCard(int port, unsigned char* result, int ifOpen) {
    std::memset(result, 0, 8);
    return logged("SelectIDCard" + arguments({port, ifOpen}), number("select", success));
}

FAKE_SDT SDT_ReadBaseMsg(int port, unsigned char* text, unsigned int* textLength, unsigned char* photo,
                         unsigned int* photoLength, int ifOpen) {
    if (number("card", 0) == 0)
        return logged("ReadBaseMsg" + arguments({port, ifOpen}), failure);
    *textLength = copyFile(fake::textFile, text, 256);
    *photoLength = copyFile(fake::photoFile, photo, 1024);
    return logged("ReadBaseMsg" + arguments({port, ifOpen}), success);
}

// A build of the library that lacks one function.
#ifndef FAKE_SDT_WITHOUT_APPENDED_TEXT
FAKE_SDT SDT_ReadNewAppMsg(int port, unsigned char* text, unsigned int* length, int ifOpen) {
    *length = copyFile(fake::appendedFile, text, 1024);
    return logged("ReadNewAppMsg" + arguments({port, ifOpen}), success);
}
#endif

FAKE_SDT SDT_GetCOMBaud(int port, unsigned int* baud) {
    *baud = static_cast<unsigned int>(number("baud", 115200));
    return logged("GetCOMBaud" + arguments({port}), success);
}

FAKE_SDT SDT_SetCOMBaud(int port, unsigned int currentBaud, unsigned int newBaud) {
    return logged("SetCOMBaud" + arguments({port, currentBaud, newBaud}), success);
}
