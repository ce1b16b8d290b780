#pragma once

#include <optional>

// What the right stores of all controllers in the process share. Any thread may read and set these; a batch of one
// controller sees the right mode and record size that the last batch call of any controller set.
namespace Q7::storeLayout {

// The bytes of one right slot in a store of that right mode; none for a mode without a record form.
std::optional<unsigned> recordSizeForMode(int rightMode);

// 2 until the first batch call sets it.
int rightMode();
void setRightMode(int mode);

// 28 until setRecordSizeByMode gives it that of the right mode. A mode without a record size leaves it as it is.
unsigned recordSize();
void setRecordSizeByMode();

// Where the last layout computation put the tanks, 0 before the first; the next computation of storage type 1 or 2
// sizes its slot bitmap by it.
unsigned lastTankStartBlock();
void setLastTankStartBlock(unsigned block);

} // namespace Q7::storeLayout
