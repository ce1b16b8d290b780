#include "hardware_q7/doorservice/services/exchange/UpdownExchange.h"
#include "hardware_q7/doorservice/utility/ConnectionPool.h"
#include "hardware_q7/doorservice/utility/DatabaseErrorText.h"
#include "hardware_q7/doorservice/utility/Setting.h"
#include "platform/Console.h"
#include "platform/DbStatement.h"
#include "platform/File.h"
#include "platform/Path.h"

#include <algorithm>
#include <array>
#include <exception>

namespace Q7 {
namespace {

using platform::odbc::Statement;

constexpr int uploadDatabase = 0;
constexpr int photoColumn = 20;

const ReadOnce<int> convertImage{IniFile::local, "data", "convert-image", 1};
const ReadOnce<int> parseImage{IniFile::local, "data", "parse-image", 1};

std::string photoExtension() {
    if (parseImage.get() == 0)
        return "wlt";
    return convertImage.get() != 0 ? "jpg" : "bmp";
}

PassRecord recordOfRow(Statement& row) {
    PassRecord record;
    DeviceBlock& device = record.device;
    const std::array<std::string*, photoColumn> columns{
        &record.timeText, &record.name,        &record.sex,      &record.nation,      &record.birthday,
        &record.address,  &record.cardNo,      &record.issuer,   &record.validFrom,   &record.validTo,
        &record.info,     &record.verdictText, &record.openKind, &device.resultCode,  &device.direction,
        &device.reader,   &device.door,        &record.remark,   &device.listField15, &device.listField9};
    for (int column = 0; column < photoColumn; ++column)
        *columns[static_cast<std::size_t>(column)] = row.text(column).value_or("");
    return record;
}

// A card number that is no plain name names no file.
void keepPhoto(const PassRecord& record, const std::string& photo) {
    if (!platform::isPlainName(record.cardNo))
        return;
    if (const auto file = platform::OutputFile::open(".\\tmp\\" + record.cardNo + "." + photoExtension(),
                                                     platform::WriteMode::replaceBinary))
        file->write(photo);
}

void readRows(DbConnection& connection, RecordBatch& records, const std::array<std::string, 4>& inputs,
              const std::string& sql) {
    Statement statement{connection, sql};
    const std::size_t given = std::min(statement.variableCount(), inputs.size());
    std::vector<platform::odbc::Value> values(inputs.begin(), inputs.begin() + static_cast<std::ptrdiff_t>(given));
    statement.execute(values);
    while (statement.fetch()) {
        PassRecord record = recordOfRow(statement);
        if (const std::optional<std::string> photo = statement.bytes(photoColumn))
            keepPhoto(record, *photo);
        records.push_back(std::move(record));
    }
}

} // namespace

void loadPassRecords(RecordBatch& records, const std::string& lastUpload, const std::string& now,
                     const std::string& textA, const std::string& textB, const std::string& sql) {
    if (sql.empty())
        return;
    DbConnection* const connection = getConnection(uploadDatabase, __FILE__, __LINE__);
    if (connection == nullptr) {
        platform::writeOutput("ERROR: failed to get connection\n");
        return;
    }
    bool failed = false;
    const auto report = [&](const std::string& text) {
        failed = true;
        platform::writeOutput("ERROR:" + text + "\n");
    };
    try {
        readRows(*connection, records, {lastUpload, now, textA, textB}, sql);
    } catch (const platform::odbc::DatabaseError& error) {
        report(databaseErrorText(error, __FILE__, __LINE__));
    } catch (const std::exception&) {
        report("unknown exception");
    }
    try {
        releaseConnection(connection, !failed, uploadDatabase);
    } catch (const platform::odbc::DatabaseError& error) {
        report(databaseErrorText(error, __FILE__, __LINE__));
    }
}

} // namespace Q7
