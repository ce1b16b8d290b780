#pragma once

#include "hardware_q7/doorservice/services/records/RecordBatch.h"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

// Records that a store could not take, kept on disk until it can.
//
// The folder holds two kinds of file, both of GBK text with line feeds:
//   unsent-NNNNNNNN.txt  one batch to send again; a higher number is a later batch. Each is written whole, synced
//                        and then renamed into place, so a file of that name is never half written. A file stays
//                        until its records are stored, and then goes; it is rewritten with the rest when only some
//                        of them are.
//   refused.txt          the records that a store refused for their values; they are never sent again.
// After the first line, "q7-records 1", each line is one record: 39 fields, each followed by a tab, in the order of
// `PassRecord`'s declaration: `valid` as 0 or 1, the eight numbers of `passTime`, its 16 texts, the 13 texts of
// its `DeviceBlock` and `ackNo`. Inside a text, "%" and each byte below 0x20 are written as "%" and two upper-case
// hexadecimal digits. None of them is the second byte of a GBK character, so tabs and line feeds split safely.
namespace Q7 {

std::string encodeRecords(const RecordBatch& records);

// Nothing when the text is not a whole file of this form.
std::optional<RecordBatch> decodeRecords(std::string_view text);

// The files of one folder. Any thread may call it; one lock guards the folder's files and the numbering.
class UnsentFolder {
public:
    explicit UnsentFolder(std::string folder) : folder{std::move(folder)} {}

    const std::string& path() const { return folder; }

    // Writes the batch as the newest file. False, after a log line, when it could not be written.
    bool keep(const RecordBatch& batch);

    // Adds the records to the refused file. False, after a log line, when it could not be written.
    bool refuse(const RecordBatch& batch);

    // The names of the unsent files, oldest first.
    std::vector<std::string> files() const;

    // The records of a file. Nothing, after a log line, for a file that cannot be read back; it is then renamed
    // to end in ".bad", so that it holds up no other.
    std::optional<RecordBatch> read(const std::string& file) const;

    // Replaces a file by the records that are still to be sent, or removes it when there are none.
    bool rewrite(const std::string& file, const RecordBatch& rest);

    std::string refusedFile() const;

private:
    std::string nameOf(int number) const;

    const std::string folder; // with no separator at its end
    mutable std::mutex lock;  // guards `lastNumber` and the writing of files
    int lastNumber = -1;      // -1 until the folder has been looked at
};

} // namespace Q7
