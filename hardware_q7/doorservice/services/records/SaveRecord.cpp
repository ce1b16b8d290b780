#include "hardware_q7/doorservice/services/records/RecordFiles.h"
#include "hardware_q7/doorservice/services/records/RecordOutput.h"
#include "hardware_q7/doorservice/services/records/RecordStores.h"
#include "hardware_q7/doorservice/utility/DbSetting.h"
#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "hardware_q7/doorservice/utility/ServiceState.h"
#include "hardware_q7/doorservice/utility/Setting.h"

namespace Q7 {
namespace {

constexpr int noStore = 0;
constexpr int databaseStore = 1;
constexpr int urlStore = 2;

std::string unsentFolderPath() {
    return serviceDir() + "\\data\\unsent";
}

} // namespace

RecordOutput::Store storeOfType(int saveType) {
    switch (saveType) {
    case databaseStore:
        return saveRecordsToDb;
    case urlStore:
        return sendRecordsToUrl;
    default:
        return {};
    }
}

bool isStoreConfigured(int saveType) {
    switch (saveType) {
    case databaseStore:
        // As the store reads them: the connection from the pool of the application's database, the statement
        // from the application's own section.
        return (!getDbString("dbstr", appDb).empty() || !getDbString("dbstr-crypt", appDb).empty()) &&
               !getDbString("sqlstr", appId).empty();
    case urlStore:
        return !recordUrlTemplate().empty();
    default:
        return false;
    }
}

RecordOutput& recordOutput() {
    static RecordOutput output;
    return output;
}

void startRecordOutput(const ServiceSettings& settings, RecordOutput::JobQueue queue) {
    // Read once for the process, as the batches of its runs share one pending list.
    static const int bufferSize = getDbInt("buffer-size", appId, 20);
    static const int repeatSeconds = getDbInt("not-save-repeat-time", appId, 0);

    RecordOutput::Options options{.bufferSize = bufferSize, .repeatSeconds = repeatSeconds};
    options.store = storeOfType(settings.saveType);
    if (isStoreConfigured(settings.saveType))
        options.unsent = std::make_shared<UnsentFolder>(unsentFolderPath());
    if (options.unsent) {
        if (const std::size_t found = options.unsent->files().size(); found > 0)
            serviceLog("发现%zu个待重发的记录文件，将重发\n", found);
    }
    recordOutput().start(std::move(options), std::move(queue));
}

bool recordsAwaitResending() {
    return !UnsentFolder{unsentFolderPath()}.files().empty();
}

void saveRecord(const PassRecord& record, const ServiceSettings& settings, int packageNumber) {
    if (settings.format == "xml")
        writeRecordXml(settings, record);
    else if (settings.format == "txt")
        writeRecordTxt(settings, record, packageNumber);
    writeIdInfoFile(record);
    if (settings.saveType == noStore)
        return;
    recordOutput().add(record);
}

} // namespace Q7
