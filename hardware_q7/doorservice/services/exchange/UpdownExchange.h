#pragma once

#include "hardware_q7/doorservice/services/exchange/UpdownConnection.h"
#include "hardware_q7/doorservice/services/exchange/UserInfo.h"
#include "hardware_q7/doorservice/services/records/RecordBatch.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// The exchange with the list server over TCP: persons to let pass come down page by page into 白名单.txt, and the
// pass records of the record database go up. Its settings are those of [updown] and of [db] (the plain section) in
// .\config.ini; `[updown] index` and `last-upload-log` hold how far it has come, and both survive a restart.
// For the maintenance thread, which alone calls these.
namespace Q7 {

// The answer to a request, GBK. `isWhole` when its closing root tag arrived; else it broke off, when the server
// closed, the time-out passed, the service stopped or 1 MiB had come.
struct UpdownAnswer {
    std::string text;
    bool isWhole = false;
};

// Sends the whole request as UTF-8 and reads the answer. Nothing when the request could not be sent or no byte came
// back before the time-out (`[updown] timeouts`, read once for the process).
std::optional<UpdownAnswer> updownExchange(const std::string& request, const UpdownConnection& connection);

// Asks for the page of persons after `[updown] index` and appends them to `users`. 1: a page whose largest id is
// beyond the index, and another may follow; 0: nothing more, because the exchange is off, no answer or only a
// broken-off one came, the page was the last (its largest id beyond TOTALRECORD), or it held no person beyond the
// index; -1: no connection, an answer without its response marker, or one with an error code, whose message goes to
// `errorText`. A broken-off answer is read for its marker and for an ERRORCODE element that came whole, never for
// persons. Persons come only with 1 and with the last page. The index is left to the caller, who moves it once it
// has kept the page.
int downloadUserInfo(std::vector<UserInfo>& users, std::string& errorText);

// What downloadUserInfo makes of the answer to its request for the page after `index`, with the same results.
int readDownloadAnswer(const UpdownAnswer& answer, int index, std::vector<UserInfo>& users, std::string& errorText);

// Sends the records stored since `[updown] last-upload-log`, in batches of `[db] upload-per-count` (at least 1),
// and moves that time on after each accepted batch, yet never to or past the time of a loaded record that is not
// accepted yet. Sends nothing while records wait to be sent to the record database again, or when a batch of records
// was on its way to it at any moment of the query, and ends the pass before moving the time when records have come
// to wait meanwhile. 0, or -1 when there was no connection or an answer lacked its response marker.
int uploadPassRecord();

// Runs `sql` on a connection of database 0 with the four texts in that order, and appends a record for each row:
// twenty text columns and a photo, which goes to .\tmp\<cardNo>.<jpg, bmp or wlt> when the card number is a plain
// name. Failures go to standard output; the records read before one stay. An empty `sql` loads nothing.
void loadPassRecords(RecordBatch& records, const std::string& lastUpload, const std::string& now,
                     const std::string& textA, const std::string& textB, const std::string& sql);

// One turn of the maintenance thread while `[updown] enabled` is set: the pages of persons into 白名单.txt, each
// appended whole before `[updown] index` moves past it, at most `maxPagesPerTurn` of them; then the upload. Once
// the service stops, no further step begins.
void runUpdownExchange();
// Each page costs a connection and the server's pause of two seconds, and the turn holds up the reload of the
// lists: a few minutes at most, and the rest in the next turn.
constexpr int maxPagesPerTurn = 100;

// Before its first request a connection waits this long, 2 seconds unless a test sets another.
void setPauseBeforeRequests(std::chrono::milliseconds pause);

} // namespace Q7
