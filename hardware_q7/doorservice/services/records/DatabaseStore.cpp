#include "hardware_q7/doorservice/idcard/PhotoDecoder.h"
#include "hardware_q7/doorservice/services/records/RecordStores.h"
#include "hardware_q7/doorservice/utility/ConnectionPool.h"
#include "hardware_q7/doorservice/utility/DatabaseErrorText.h"
#include "hardware_q7/doorservice/utility/DbSetting.h"
#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "hardware_q7/doorservice/utility/ServiceState.h"
#include "hardware_q7/doorservice/utility/Setting.h"
#include "hardware_q7/protocol/PhotoFile.h"
#include "platform/DbStatement.h"
#include "platform/File.h"
#include "platform/JpegFile.h"
#include "platform/Process.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace Q7 {
namespace {

using platform::odbc::DatabaseError;
using platform::odbc::Failure;
using platform::odbc::Value;
using Row = std::vector<Value>;

const Setting<int> monitorHandle{IniFile::service, "mon", "handle", 0};
const ReadOnce<int> convertBitmaps{IniFile::service, "data", "convert-image", 1};

constexpr std::size_t photoLimit = 131'072;

// `sqlstr` is kept once it is not empty, `isStrTime` from its first read.
std::string insertStatement() {
    static std::mutex lock;
    static std::string kept;
    const std::lock_guard guard{lock};
    if (kept.empty())
        kept = getDbString("sqlstr", appId);
    return kept;
}

bool timeIsText() {
    static const bool text = getDbInt("isStrTime", appId, 1) != 0;
    return text;
}

// The bytes of the card's photo, at most `photoLimit`; empty when there is none. A bitmap becomes a JPEG file
// once, beside it, and that is what is stored from then on.
std::string photoOf(const PassRecord& record) {
    const bool bitmap = parseImageSetting() != 0;
    std::string path = photoFileOf(record.cardNo, bitmap ? ".bmp" : ".wlt");
    if (path.empty())
        return {};
    if (bitmap && convertBitmaps.get() != 0) {
        const std::string jpeg = photoFileOf(record.cardNo, ".jpg");
        static std::mutex converting; // two workers may meet at one card
        const std::lock_guard guard{converting};
        if (!platform::fileExists(jpeg))
            platform::convertBmpToJpeg(path, jpeg);
        path = jpeg;
    }
    return platform::readFile(path, photoLimit).value_or("");
}

Value timeOf(const PassRecord& record) {
    if (timeIsText())
        return record.device.logTime;
    const DateTime& time = record.passTime;
    return platform::odbc::Timestamp{time.year, time.month, time.day, time.hour, time.minute, time.second};
}

// The values of one record in the order that `sqlstr` takes them for the application.
Row rowOf(const PassRecord& record) {
    const DeviceBlock& device = record.device;
    Row row{timeOf(record)};
    const auto add = [&](const std::string& text) { row.emplace_back(text); };
    switch (appId.load()) {
    case 3:
        for (const std::string& text : {record.name, record.sex, record.nation + "族", record.address, record.cardNo,
                                        device.cardNoExt, device.cardNoExt})
            add(text);
        break;
    case 7:
        add(device.listField1);
        break;
    default:
        for (const std::string* text :
             {&record.name, &record.sex, &record.nation, &record.birthday, &record.address, &record.cardNo,
              &record.issuer, &record.validFrom, &record.validTo, &record.info, &record.verdictText, &record.openKind,
              &device.resultCode, &device.direction, &device.reader, &device.door, &device.listField15,
              &device.listField9, &record.remark})
            add(*text);
        break;
    }
    row.emplace_back(platform::odbc::LongBinary{photoOf(record)});
    return row;
}

// The first record's line, for a program that watches `msg.txt`; written aside and moved over it whole.
void writeMonitorFile(const PassRecord& record) {
    const std::string folder = serviceDir();
    const std::string aside = folder + "\\tmp\\" + std::to_string(platform::currentThreadId()) + ".txt";
    const auto file = platform::OutputFile::open(aside, platform::WriteMode::replaceText);
    if (!file) {
        serviceLog("打开消息文件失败%d", errno);
        platform::createFolder(folder + "\\tmp");
        return;
    }
    file->write(record.toLine());
    platform::renameFile(aside, folder + "\\msg.txt");
}

// A row that the database fails for a reason other than its values is left out of the batch, so that it holds
// back no other, when another row of the same round went in before it: the statement works. A failure at the first
// row of a round may be the statement's own, so it is left out only when the first row of the round before was not;
// and no more than so many, which bounds the rounds that a statement failing for most rows costs.
constexpr int leftOutLimit = 5;

// The fate of a row whose insert failed, or none when the whole batch fails.
std::optional<RecordFate> fateOfFailedRow(Failure failure, bool isFirstOfRound, bool firstWasLeftOut, int leftOut) {
    if (failure == Failure::value)
        return RecordFate::refused;
    if (failure != Failure::statement || leftOut >= leftOutLimit || (isFirstOfRound && firstWasLeftOut))
        return std::nullopt;
    return RecordFate::retry;
}

// Inserts the rows in `pending` in one transaction. A row whose values are refused, or that `fateOfFailedRow` leaves
// out, is taken out and the rest are inserted again, for a failed row may have spoiled the whole transaction.
// Throws any other failure.
void insertAll(DbConnection& connection, const std::string& sql, const std::vector<Row>& rows,
               std::vector<std::size_t>& pending, RecordFates& fates) {
    bool firstWasLeftOut = false;
    int leftOut = 0;
    for (;;) {
        platform::odbc::Statement insert{connection, sql};
        std::optional<std::size_t> failed;
        for (const std::size_t at : pending) {
            try {
                insert.execute(rows[at]);
            } catch (const DatabaseError& error) {
                const bool isFirst = at == pending.front();
                const auto fate = fateOfFailedRow(error.failure(), isFirst, firstWasLeftOut, leftOut);
                if (!fate)
                    throw;
                logDatabaseError(error, __FILE__, __LINE__);
                fates[at] = *fate;
                if (*fate == RecordFate::retry)
                    ++leftOut;
                firstWasLeftOut = isFirst && *fate == RecordFate::retry;
                failed = at;
                break;
            }
        }
        if (!failed)
            return;
        std::erase(pending, *failed);
        connection.rollback();
    }
}

// A refusal that shows only at the commit, from a check the database defers, names no row: each row then goes
// in on its own, so that only the refused one stays out.
void insertEachAlone(DbConnection& connection, const std::string& sql, const std::vector<Row>& rows,
                     const std::vector<std::size_t>& pending, RecordFates& fates) {
    for (const std::size_t at : pending) {
        try {
            platform::odbc::Statement{connection, sql}.execute(rows[at]);
            connection.commit();
            fates[at] = RecordFate::stored;
        } catch (const DatabaseError& error) {
            if (error.failure() != Failure::value)
                throw;
            logDatabaseError(error, __FILE__, __LINE__);
            fates[at] = RecordFate::refused;
            connection.rollback();
        }
    }
}

// A connection taken from the pool, given back with a rollback on any path that does not commit it.
class Borrowed {
public:
    explicit Borrowed(int index) : index{index}, connection{getConnection(index, __FILE__, __LINE__)} {}
    ~Borrowed() {
        try {
            releaseConnection(connection, false, index);
        } catch (...) {
            // The connection is replaced; the failure that counts has been logged.
        }
    }
    Borrowed(const Borrowed&) = delete;
    Borrowed& operator=(const Borrowed&) = delete;

    DbConnection* get() const { return connection; }
    void commit() { releaseConnection(std::exchange(connection, nullptr), true, index); }

private:
    int index;
    DbConnection* connection;
};

// What a failure of the whole batch says of the database: a lost connection or a statement held up by a lock or a
// time-out tells nothing of the records, and the next batch would fare alike.
RecordFate fateAfter(Failure failure) {
    return failure == Failure::connection || failure == Failure::busy ? RecordFate::unreached : RecordFate::retry;
}

void failRemaining(RecordFates& fates, RecordFate fate) {
    std::ranges::replace(fates, RecordFate::retry, fate);
}

} // namespace

RecordFates saveRecordsToDb(const RecordBatch& batch) {
    RecordFates fates(batch.size(), RecordFate::retry);
    if (batch.empty())
        return fates;
    if (monitorHandle.get() != 0)
        writeMonitorFile(batch.front());

    Borrowed connection{appDb};
    if (connection.get() == nullptr) {
        serviceLog("错误：获取数据库连接失败！");
        failRemaining(fates, RecordFate::unreached);
        return fates;
    }
    try {
        std::vector<Row> rows;
        rows.reserve(batch.size());
        for (const PassRecord& record : batch)
            rows.push_back(rowOf(record));
        std::vector<std::size_t> pending(batch.size());
        for (std::size_t at = 0; at < pending.size(); ++at)
            pending[at] = at;

        DbConnection& database = *connection.get();
        const std::string sql = insertStatement();
        insertAll(database, sql, rows, pending, fates);
        try {
            database.commit();
            for (const std::size_t at : pending)
                fates[at] = RecordFate::stored;
        } catch (const DatabaseError& error) {
            if (error.failure() != Failure::value)
                throw;
            logDatabaseError(error, __FILE__, __LINE__);
            database.rollback(); // where the failed commit has left the transaction open
            insertEachAlone(database, sql, rows, pending, fates);
        }
        connection.commit();
    } catch (const DatabaseError& error) {
        logDatabaseError(error, __FILE__, __LINE__);
        failRemaining(fates, fateAfter(error.failure()));
    } catch (const std::exception& error) {
        serviceLog("错误：Exception Handled at %s:%d\nMESSAGE: %s", __FILE__, __LINE__, error.what());
    } catch (...) {
        serviceLog("错误：Exception Handled at %s:%d\nMESSAGE: unknown exception", __FILE__, __LINE__);
    }
    return fates;
}

} // namespace Q7
