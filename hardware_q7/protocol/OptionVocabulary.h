#pragma once

#include <string>
#include <string_view>

// The words for a controller's small settings. Each kind of setting has a short key: rpt, ipalloc, procmode,
// rightmode, dir, relayerstate, needrpt, fire, signaldir, devtype, mode, specialmode, wgformat and signaltype.
// The tables are constant, so any thread may read them.
namespace Q7 {

// The label of a value, which is read as the host reads a number: the leading decimal number with its sign, 0 when
// there is none. A value outside the key's table gives "未知", except for `dir` ("其它") and `procmode`, which
// counts its items from 1. A key that is not one of the above, in any other case too, gives an empty text.
std::string optionValueLabel(std::string_view key, std::string_view value);

std::string optionValueLabelText(std::string_view key, int value);

} // namespace Q7
