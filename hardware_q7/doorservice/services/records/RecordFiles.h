#pragma once

#include "hardware_q7/doorservice/services/records/PassRecord.h"
#include "hardware_q7/doorservice/services/settings/ServiceSettings.h"

// The files that each kept record leaves, beside any store. A relative name starts at the working directory.
namespace Q7 {

// <datadir><timeStamp>-<document number of this process, 5 digits>.xml: the `[data] xmlFormat` template filled
// with the record's values, each escaped for XML. 0, or -1 after a log line.
int writeRecordXml(const ServiceSettings& settings, const PassRecord& record);

// Appends the record's line to <datadir><timeStamp>-<package number, 8 digits>.txt. 0, or -1 after a log line.
int writeRecordTxt(const ServiceSettings& settings, const PassRecord& record, int packageNumber);

// xml\<cardNo>.txt keeps the line of the first record of an ID number. -1 for a record without a card number, else 0.
int writeIdInfoFile(const PassRecord& record);

// The text with &, <, >, " and ' as XML's entities, and each control byte other than a tab, CR and LF as a blank.
std::string xmlEscaped(std::string_view text);

} // namespace Q7
