#pragma once

#include "hardware_q7/doorservice/services/records/RecordBatch.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

// Records that a store could not take, kept on disk until it can.
//
// The folder holds two kinds of file, both of GBK text with line feeds:
//   unsent-NNNNNNNN.txt  one batch to send again; a higher number is a later batch. Each is written whole, synced
//                        and then renamed into place, so a file of that name is never half written. A file stays
//                        until its records are stored, and then goes; it is rewritten with the rest when only some
//                        of them are.
//   refused.txt          the records that a store refused for their values; they are never sent again. Each batch
//                        is added at its end in one write that starts with a line feed, so a write cut short by a
//                        kill spoils only its own last line; blank lines stand between batches. The file is never
//                        rewritten, so nothing in it is lost to a later batch.
// A name that ends in ".bad" is an unsent file that could not be decoded. It is never sent, and its number is
// never given to a new file.
// After the first line, "q7-records 1", each line is one record: 39 fields, each followed by a tab, in the order of
// `PassRecord`'s declaration: `valid` as 0 or 1, the eight numbers of `passTime`, its 16 texts, the 13 texts of
// its `DeviceBlock` and `ackNo`. Inside a text, "%" and each byte below 0x20 are written as "%" and two upper-case
// hexadecimal digits. None of them is the second byte of a GBK character, so tabs and line feeds split safely.
namespace Q7 {

std::string encodeRecords(const RecordBatch& records);

// Nothing when the text is not a whole file of this form.
std::optional<RecordBatch> decodeRecords(std::string_view text);

// The records of the lines that decode, as in the refused file; blank lines and broken ones are passed over.
RecordBatch decodeRecordLines(std::string_view text);

// The files of one folder. Any thread may call it; one lock guards the folder's files and the numbering.
class UnsentFolder {
public:
    explicit UnsentFolder(std::string folder) : folder{std::move(folder)} {}

    // Writes the batch as the newest file. False, after a log line, when it could not be written.
    bool keep(const RecordBatch& batch);

    // Adds the records to the refused file. False, after a log line, when it could not be written.
    bool refuse(const RecordBatch& batch);

    // The names of the unsent files, oldest first.
    std::vector<std::string> files() const;

    // False once a listing found no unsent file and no batch has been kept since: until then there may be some to
    // send. Costs no look at the folder.
    bool mayHoldFiles() const { return hasFiles; }
    // Until the next listing, for files that another run may have left.
    void lookAgain() { hasFiles = true; }

    // The records of a file. Nothing, after a log line, for a file that cannot be read or decoded. One that was
    // read and does not decode is renamed to end in ".bad", so that it holds up no other; one that could not be read
    // stays for the next attempt.
    std::optional<RecordBatch> read(const std::string& file) const;

    // Replaces a file by the records that are still to be sent, or removes it when there are none. False when the
    // file still holds other records.
    bool rewrite(const std::string& file, const RecordBatch& rest);

    std::string refusedFile() const;

private:
    std::string nameOf(int number) const;

    const std::string folder; // with no separator at its end
    mutable std::mutex lock;  // guards `lastNumber`, `unreadable`, the writing of files and the setting of `hasFiles`
    int lastNumber = -1;      // -1 until the folder has been looked at
    mutable std::set<std::string, std::less<>> unreadable; // logged once each, however often they are tried
    mutable std::atomic<bool> hasFiles = true;
};

} // namespace Q7
