#include "hardware_q7/doorservice/services/records/RecordStores.h"
#include "hardware_q7/doorservice/utility/HttpClient.h"
#include "hardware_q7/doorservice/utility/Setting.h"
#include "hardware_q7/doorservice/utility/UrlText.h"
#include "platform/Text.h"

namespace Q7 {
namespace {

const ReadOnce<std::string> recordUrl{IniFile::service, "common", "save-rec-url", ""};
constexpr std::size_t maxTemplateSize = 1023;
constexpr std::size_t templateValueCount = 21; // those behind a record's own values are empty

std::string recordUrlOf(const std::string& pattern, const PassRecord& record) {
    std::vector<std::string> values{record.cardNo,           record.timeText,    openKindTextOf(record),
                                    record.device.deviceId,  record.device.door, record.device.reader,
                                    record.device.direction, record.info};
    for (std::string& value : values)
        value = percentEncoded(value);
    values.resize(templateValueCount);
    return platform::fillTemplate(pattern, values);
}

// A redirect, too, says that the server has the record.
RecordFate fateOf(const std::optional<HttpAnswer>& answer) {
    if (answer && answer->status >= 200 && answer->status < 400)
        return RecordFate::stored;
    if (answer && answer->status >= 400 && answer->status < 500)
        return RecordFate::refused;
    return RecordFate::retry;
}

} // namespace

// One GET for each record. Once a request gets no answer, the rest of the batch waits for the next attempt, so
// that a server that is down costs one time-out and not one for each record.
RecordFates sendRecordsToUrl(const RecordBatch& batch) {
    const std::string pattern = recordUrl.get().substr(0, maxTemplateSize);
    RecordFates fates(batch.size(), RecordFate::retry);
    if (pattern.empty())
        return fates;
    for (std::size_t at = 0; at < batch.size(); ++at) {
        const auto answer = HttpClient::getAnswer(recordUrlOf(pattern, batch[at]));
        fates[at] = fateOf(answer);
        if (!answer)
            break;
    }
    return fates;
}

} // namespace Q7
