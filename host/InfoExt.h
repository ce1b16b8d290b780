#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// One of the host's extension rows, kept in data\host.db: a type (text 1) and fields whose meaning each type gives.
// Places count from 1, as the host names them.
struct EvInfoExt {
    int id = 0; // given by the database
    std::array<std::string, 6> texts;
    std::array<int, 3> integers{};
    std::array<std::string, 9> later; // the second group of texts; its 7th and 9th are time 1 and time 2

    std::string& text(int place) { return texts.at(static_cast<std::size_t>(place - 1)); }
    const std::string& text(int place) const { return texts.at(static_cast<std::size_t>(place - 1)); }
    int& integer(int place) { return integers.at(static_cast<std::size_t>(place - 1)); }
    std::string& laterText(int place) { return later.at(static_cast<std::size_t>(place - 1)); }
    const std::string& laterText(int place) const { return later.at(static_cast<std::size_t>(place - 1)); }
    std::string& time1() { return laterText(7); }
    std::string& time2() { return laterText(9); }

    bool operator==(const EvInfoExt&) const = default;
};

// Each returns 0, or -1 after a log line when the database failed. Any thread may call them.
namespace databaseAccess {

// Sets the row's id.
int insertInfoExt(EvInfoExt& row);

// Replaces every field of the row with that id.
int updateInfoExt(const EvInfoExt& row);

// Appends the rows of `type` whose text 2 is `key1` and text 4 is `key2`, oldest first. An empty key matches any.
int queryInfoExt(std::string_view type, std::string_view key1, std::string_view key2, std::vector<EvInfoExt>& rows);

int deleteInfoExt(int id);

} // namespace databaseAccess
} // namespace host
