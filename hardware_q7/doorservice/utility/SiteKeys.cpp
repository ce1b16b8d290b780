#include "hardware_q7/doorservice/utility/SiteKeys.h"

#include "hardware_q7/doorservice/utility/Encoding.h"
#include "hardware_q7/doorservice/utility/Setting.h"
#include "host/Log.h"
#include "host/MessageBox.h"

namespace Q7 {
namespace {

constexpr Setting<std::string> operatorKeySetting{IniFile::driver, "q7", "operator-key", "5A3C96E7"};
constexpr Setting<std::string> scrambleTableSetting{IniFile::driver, "q7", "scramble-table", "7C1E90B5F28D46A3"};
constexpr Setting<std::string> cryptKeySetting{IniFile::local, "options", "crypt-key", "0B1D47"};

// As many hex digits as the default has.
std::string readKey(const Setting<std::string>& setting) {
    std::string text = setting.get();
    if (text.size() == setting.fallback.size() && isHexText(text))
        return text;

    if (!text.empty()) {
        const std::string warning = platform::formatText(
            "[%s] %s in %s must be %zu hex digits; the default is used", std::string{setting.section}.c_str(),
            std::string{setting.key}.c_str(), iniPath(setting.file).c_str(), setting.fallback.size());
        host::TQLogPool::write(host::LogLevel::warning, warning);
        host::AllMessageBox(warning, host::BoxType::notice);
    }
    return std::string{setting.fallback};
}

ScrambleTable readScrambleTable() {
    const std::string digits = readKey(scrambleTableSetting);
    ScrambleTable table{};
    for (std::size_t entry = 0; entry < table.size(); ++entry)
        table[entry] = static_cast<std::uint8_t>(platform::parseUnsigned(digits.substr(entry, 1), 16).value());
    return table;
}

CryptKey readCryptKey() {
    const auto bytes = hexToBytes(readKey(cryptKeySetting)).value();
    return {.offset = bytes[0], .factor = bytes[1], .constant = bytes[2]};
}

} // namespace

std::uint32_t operatorKey() {
    static const std::uint32_t key = platform::parseUnsigned(readKey(operatorKeySetting), 16).value();
    return key;
}

const ScrambleTable& scrambleTable() {
    static const ScrambleTable table = readScrambleTable();
    return table;
}

CryptKey cryptKey() {
    static const CryptKey key = readCryptKey();
    return key;
}

} // namespace Q7
