/*
 * Inserts, updates, queries and deletes the rows of info_ext, each call as one work given to
 * useHostDatabase. That may run a work twice, so the statements and values are built inside it.
 * The column list, the variables, valuesOf and rowOf share one order: six texts, three integers,
 * nine later texts. A change to one must be made in the others, in the table and in the fixed
 * numbers 18 and :19.
 */
#include "host/InfoExt.h"

#include "host/HostDatabaseFile.h"
#include "platform/DbStatement.h"
#include "platform/Text.h"

namespace host {
namespace {

using platform::odbc::Connection;
using platform::odbc::Statement;
using platform::odbc::Value;

constexpr std::string_view columns = "text1, text2, text3, text4, text5, text6, int1, int2, int3, later1, later2, "
                                     "later3, later4, later5, later6, later7, later8, later9";

// One bind variable for each of `columns`, from :1 on.
std::string variables() {
    std::string list;
    // Places 7 to 9 are the integers, so the list runs ":6<char[1024]>, :7<int>, :8<int>, :9<int>,
    // :10<char[1024]>".
    for (int n = 1; n <= 18; ++n)
        list += platform::formatText(n <= 6 || n > 9 ? "%s:%d<char[1024]>" : "%s:%d<int>", n == 1 ? "" : ", ", n);
    return list;
}

std::vector<Value> valuesOf(const EvInfoExt& row) {
    std::vector<Value> values{row.texts.begin(), row.texts.end()};
    values.insert(values.end(), row.integers.begin(), row.integers.end());
    values.insert(values.end(), row.later.begin(), row.later.end());
    return values;
}

EvInfoExt rowOf(Statement& query) {
    EvInfoExt row;
    int column = 0;
    // The query selects the id ahead of the list, so it is column 0 and the texts start at 1. A
    // null column becomes 0 or an empty text.
    row.id = static_cast<int>(query.integer(column++).value_or(0));
    for (std::string& text : row.texts)
        text = query.text(column++).value_or("");
    for (int& integer : row.integers)
        integer = static_cast<int>(query.integer(column++).value_or(0));
    for (std::string& text : row.later)
        text = query.text(column++).value_or("");
    return row;
}

int resultOf(bool succeeded) {
    return succeeded ? 0 : -1;
}

} // namespace

int databaseAccess::insertInfoExt(EvInfoExt& row) {
    return resultOf(useHostDatabase([&](Connection& connection) {
        const std::vector<Value> values = valuesOf(row);
        Statement{connection, "insert into info_ext(" + std::string{columns} + ") values(" + variables() + ")"}.execute(
            values);
        // Asked on the same connection, before another work of the batch can insert, so the number
        // is that of the row just added.
        Statement last{connection, "select last_insert_rowid()"};
        last.execute();
        if (last.fetch())
            row.id = static_cast<int>(last.integer(0).value_or(0));
    }));
}

int databaseAccess::updateInfoExt(const EvInfoExt& row) {
    return resultOf(useHostDatabase([&](Connection& connection) {
        std::string assignments;
        int n = 0;
        // Splitting at the commas leaves a space before each name but the first, hence the trim
        // below.
        for (const std::string_view column : platform::split(columns, ",")) {
            ++n;
            assignments += platform::formatText("%s%s = :%d<%s>", n == 1 ? "" : ", ",
                                                std::string{platform::trimText(column)}.c_str(), n,
                                                n <= 6 || n > 9 ? "char[1024]" : "int");
        }
        std::vector<Value> values = valuesOf(row);
        // The id comes after the 18 column values and so binds to :19.
        values.emplace_back(row.id);
        Statement{connection, "update info_ext set " + assignments + " where id = :19<int>"}.execute(values);
    }));
}

int databaseAccess::queryInfoExt(std::string_view type, std::string_view key1, std::string_view key2,
                                 std::vector<EvInfoExt>& rows) {
    std::vector<EvInfoExt> found;
    const bool succeeded = useHostDatabase([&](Connection& connection) {
        found.clear(); // of an earlier try
        std::string statement = "select id, " + std::string{columns} + " from info_ext where text1 = :1<char[1024]>";
        std::vector<Value> values{std::string{type}};
        for (const auto& [column, key] : {std::pair{"text2", key1}, std::pair{"text4", key2}}) {
            if (key.empty())
                continue;
            // Added before the text is formatted, so that the new size is the variable's number:
            // with `key1` empty and `key2` given, text4 is compared with :2. The keys are bound,
            // never put into the statement.
            values.emplace_back(std::string{key});
            statement += platform::formatText(" and %s = :%zu<char[1024]>", column, values.size());
        }
        Statement query{connection, statement + " order by id"};
        query.execute(values);
        while (query.fetch())
            found.push_back(rowOf(query));
    });
    rows.insert(rows.end(), found.begin(), found.end());
    return resultOf(succeeded);
}

int databaseAccess::deleteInfoExt(int id) {
    return resultOf(useHostDatabase([&](Connection& connection) {
        const std::vector<Value> values{id};
        Statement{connection, "delete from info_ext where id = :1<int>"}.execute(values);
    }));
}

} // namespace host
