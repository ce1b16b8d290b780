#include "hardware_q7/doorservice/services/records/RecordStores.h"
#include "hardware_q7/doorservice/utility/HttpClient.h"
#include "hardware_q7/doorservice/utility/Setting.h"
#include "hardware_q7/doorservice/utility/UrlText.h"
#include "platform/Text.h"

namespace Q7 {
namespace {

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

// By the final answer, once redirects have been followed. The head of a 2xx answer whose body never comes whole
// delivers too: sending the record again would repeat it.
RecordFate fateOf(const std::optional<long>& status) {
    if (!status)
        return RecordFate::unreached;
    if (*status >= 200 && *status < 300)
        return RecordFate::stored;
    if (*status >= 400 && *status < 500)
        return RecordFate::refused;
    return RecordFate::retry;
}

} // namespace

const std::string& recordUrlTemplate() {
    static const ReadOnce<std::string> setting{IniFile::service, "common", "save-rec-url", ""};
    return setting.get();
}

// One GET for each record. Once a request gets no answer, the rest of the batch waits for the next attempt, so
// that a server that is down costs one time-out and not one for each record.
RecordFates sendRecordsToUrl(const RecordBatch& batch) {
    const std::string pattern = recordUrlTemplate().substr(0, maxTemplateSize);
    RecordFates fates(batch.size(), pattern.empty() ? RecordFate::retry : RecordFate::unreached);
    if (pattern.empty())
        return fates;
    for (std::size_t at = 0; at < batch.size(); ++at) {
        const auto status = HttpClient::getStatus(recordUrlOf(pattern, batch[at]));
        fates[at] = fateOf(status);
        if (!status)
            break;
    }
    return fates;
}

} // namespace Q7
