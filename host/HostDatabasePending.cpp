#include "host/HostDatabase.h"

// Stands in until the host's file is kept through the ODBC layer: nothing can be kept yet, so every call fails.
namespace host {

bool databaseAccess::addCardReadLog(const CardReadLog& /*row*/, std::uint32_t /*flags*/) {
    return false;
}

bool save2ndMan(int /*mode*/, std::string_view /*organisation*/, std::string_view /*photoPath*/,
                const PersonList& /*person*/) {
    return false;
}

bool storeRecordReport(std::span<const std::uint8_t> /*report*/, std::string_view /*peer*/) {
    return false;
}

} // namespace host
