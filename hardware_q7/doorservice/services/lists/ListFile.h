#pragma once

#include "hardware_q7/doorservice/services/lists/ListSet.h"

#include <string>

namespace Q7 {

// Reads a list file (GBK, one entry to a line) into `set`, and the fields of its entries into the white-list fields.
// A ";" starts a comment; the rest of the line, trimmed, is a bare key, or "key=field#field|field" with positional
// fields, empty ones included. A key whose length `conversion` holds is converted with `formatCardNo`. 0, also for
// a file without entries; -1 when it cannot be opened. `conversion` may be null. Any thread may call it: the
// fields' lock is taken for one entry at a time.
int loadListFile(ListSet& set, const std::string& path, const NumberConversion* conversion);

} // namespace Q7
