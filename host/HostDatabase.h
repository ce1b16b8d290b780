#pragma once

#include "host/HostEvents.h"
#include "platform/Clock.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// What the host has accepted, kept in one SQLite file, data\host.db, that survives a restart. The folder and the
// tables are made at the first use, and again when the file has gone or its path changes. Every call may come from
// any thread, and returns once its row is synced to the file or it has failed.
namespace host {

// One pass, or another event at a door, in the host's log of card reads.
struct CardReadLog {
    std::string category;
    int type = 0;
    std::string operatorId;
    std::string operatorName;
    std::string person;
    platform::Time time{};
    std::string direction;
    std::string result; // the host's codes
    std::string source;
    std::string device;
    std::string card;
    std::string remark;
};

namespace databaseAccess {

// `flags` selects the columns to be written; all ones writes all.
bool addCardReadLog(const CardReadLog& row, std::uint32_t flags);

} // namespace databaseAccess

// Keeps the holder of an ID card, by the number in item 4 of `person`; a later read of the same number replaces
// the row. `mode` is kept with it.
bool save2ndMan(int mode, std::string_view organisation, std::string_view photoPath, const PersonList& person);

// Keeps a record report as it came.
bool storeRecordReport(std::span<const std::uint8_t> report, std::string_view peer);

} // namespace host
