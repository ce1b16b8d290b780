#include "host/HostDatabase.h"

#include "host/GroupCommit.h"
#include "host/HostDatabaseFile.h"
#include "host/Log.h"
#include "platform/DatabaseError.h"
#include "platform/DbConnection.h"
#include "platform/DbStatement.h"
#include "platform/File.h"
#include "platform/Path.h"

#include <array>
#include <filesystem>
#include <optional>
#include <utility>

#include <sys/stat.h>

namespace host {
namespace {

using platform::odbc::Connection;
using platform::odbc::Statement;
using platform::odbc::Value;

constexpr std::string_view dataFolder = ".\\data";
constexpr std::string_view databaseFile = ".\\data\\host.db";

constexpr auto tableStatements = std::to_array<std::string_view>({
    "create table if not exists card_read_log(id integer primary key autoincrement, category text, type integer, "
    "operator_id text, operator_name text, person text, read_time timestamp, direction text, result text, "
    "source text, device text, card text, remark text)",
    "create table if not exists id_card_holder(number text primary key, mode integer, organisation text, "
    "photo_path text, name text, sex text, nation text, birth text, address text, issuer text, valid_from text, "
    "valid_to text, block_text text, block_key text, saved timestamp)",
    "create table if not exists record_report(id integer primary key autoincrement, peer text, "
    "received timestamp, report blob)",
    "create table if not exists info_ext(id integer primary key autoincrement, text1 text, text2 text, text3 text, "
    "text4 text, text5 text, text6 text, int1 integer, int2 integer, int3 integer, later1 text, later2 text, "
    "later3 text, later4 text, later5 text, later6 text, later7 text, later8 text, later9 text)",
});

// SQLite waits for a writer of another process. In WAL mode a commit is one sync of the log, readers of other
// processes (sqlite3, a q7host command) go on beside the writer, and a row is on the disk once its commit has
// returned.
std::string connectString() {
    const std::filesystem::path file = std::filesystem::absolute(platform::nativePath(databaseFile));
    return "Driver=SQLite3;Database=" + platform::pathText(file) + ";Timeout=10000;SyncPragma=FULL;";
}

platform::odbc::Timestamp timestampOf(platform::Time time) {
    const std::tm fields = platform::localTime(time);
    return {fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec};
}

// The identity of the file that a path names now; none when there is no such file.
std::optional<std::pair<dev_t, ino_t>> fileIdentity(const std::filesystem::path& file) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0)
        return std::nullopt;
    return std::pair{status.st_dev, status.st_ino};
}

// The process's one connection to data\host.db, kept open from its first use. It is opened again, and the folder
// and tables made again, when the working folder has changed, when the file has gone or been replaced, and after a
// failure. Used by one thread at a time: the one that runs a batch.
class HostConnection {
public:
    // Runs the works in one transaction, committed; throws, after the connection has been dropped and so the
    // transaction rolled back, when one of them or the commit failed (DatabaseError for a failure of the database).
    void runTogether(GroupCommit::Batch batch) {
        try {
            Connection& connection = current();
            for (HostWrite* const write : batch)
                write->work(connection);
            connection.commit();
        } catch (...) {
            // Its end rolls back what the batch did so far; the file or its folder may have gone, so make them again.
            connection.reset();
            throw;
        }
    }

private:
    Connection& current() {
        const std::string string = connectString();
        const auto file = platform::nativePath(databaseFile);
        if (connection && (string != openString || fileIdentity(file) != openIdentity))
            connection.reset();
        if (!connection) {
            platform::createFolder(dataFolder);
            {
                // The journal mode stays with the file; it cannot be changed inside a transaction.
                Connection setup{string, {}};
                setup.run("PRAGMA journal_mode=WAL");
                for (const std::string_view table : tableStatements)
                    setup.run(table);
            }
            connection.emplace(string, Connection::Options{.autoCommit = false});
            openString = string;
            openIdentity = fileIdentity(file);
        }
        return *connection;
    }

    std::optional<Connection> connection;
    std::string openString;
    std::optional<std::pair<dev_t, ino_t>> openIdentity;
};

void logFailure(const platform::odbc::DatabaseError& error) {
    TQLogPool::write(LogLevel::error, "data\\host.db: " + error.message());
}

// Commits a batch in one transaction. When that fails, each write is tried once more on its own, so that one that
// cannot be written fails alone and logs why.
void commitBatch(HostConnection& host, GroupCommit::Batch batch) {
    if (batch.size() > 1) {
        try {
            host.runTogether(batch);
            for (HostWrite* const write : batch)
                write->succeeded = true;
            return;
        } catch (const platform::odbc::DatabaseError&) {
            // tried below one by one
        }
    }
    for (HostWrite* const write : batch) {
        try {
            host.runTogether(std::span{&write, 1});
            write->succeeded = true;
        } catch (const platform::odbc::DatabaseError& error) {
            logFailure(error);
        }
    }
}

GroupCommit& hostWrites() {
    static HostConnection host;
    static GroupCommit commits{[](GroupCommit::Batch batch) { commitBatch(host, batch); }};
    return commits;
}

// Runs one statement with `values` in the next batch; false, logged, when it failed.
bool write(std::string_view statement, std::span<const Value> values) {
    return useHostDatabase([&](Connection& connection) { Statement{connection, statement}.execute(values); });
}

} // namespace

bool useHostDatabase(const std::function<void(platform::odbc::Connection&)>& work) {
    HostWrite write{work};
    hostWrites().submit(write);
    return write.succeeded;
}

bool databaseAccess::addCardReadLog(const CardReadLog& row, std::uint32_t /*flags*/) {
    const std::array<Value, 12> values{
        row.category,  row.type,   row.operatorId, row.operatorName, row.person, timestampOf(row.time),
        row.direction, row.result, row.source,     row.device,       row.card,   row.remark};
    return write("insert into card_read_log(category, type, operator_id, operator_name, person, read_time, "
                 "direction, result, source, device, card, remark) values(:1<char[64]>, :2<int>, :3<char[64]>, "
                 ":4<char[64]>, :5<char[64]>, :6<timestamp>, :7<char[8]>, :8<char[8]>, :9<char[8]>, "
                 ":10<char[128]>, :11<char[64]>, :12<char[256]>)",
                 values);
}

bool save2ndMan(int mode, std::string_view organisation, std::string_view photoPath, const PersonList& person) {
    if (person[4].empty())
        return true; // a holder is kept by number, so one without is not kept
    const std::array<Value, 15> values{person[4],
                                       mode,
                                       std::string{organisation},
                                       std::string{photoPath},
                                       person[0],
                                       person[1],
                                       person[2],
                                       person[3],
                                       person[5],
                                       person[6],
                                       person[7],
                                       person[8],
                                       person[9],
                                       person[12],
                                       timestampOf(platform::now())};
    return write("insert or replace into id_card_holder(number, mode, organisation, photo_path, name, sex, nation, "
                 "birth, address, issuer, valid_from, valid_to, block_text, block_key, saved) values(:1<char[20]>, "
                 ":2<int>, :3<char[1024]>, :4<char[256]>, :5<char[32]>, :6<char[4]>, :7<char[20]>, :8<char[12]>, "
                 ":9<char[72]>, :10<char[32]>, :11<char[12]>, :12<char[20]>, :13<char[128]>, :14<char[16]>, "
                 ":15<timestamp>)",
                 values);
}

bool storeRecordReport(std::span<const std::uint8_t> report, std::string_view peer) {
    const std::array<Value, 3> values{std::string{peer}, timestampOf(platform::now()),
                                      platform::odbc::LongBinary{{report.begin(), report.end()}}};
    return write("insert into record_report(peer, received, report) values(:1<char[32]>, :2<timestamp>, "
                 ":3<blob>)",
                 values);
}

} // namespace host
