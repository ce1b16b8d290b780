#pragma once

#include <string>
#include <string_view>

// The lines of the file of used business serials, one serial to a line.
//
// A serial that the list-file rules give back as it is stands on its line as it is: it holds no ";", "=" or control
// byte, and no blank at either end. Any other serial is written as "=" followed by its percent-encoding, which is
// ASCII without blanks. The list-file rules read such a line as an empty key, that is as nothing, so files from
// before keep their meaning and a serial never turns into another.
namespace Q7 {

// Without the line end.
std::string serialLine(std::string_view serial);

// The serial of a line, without its line end: an encoded one decoded, any other by the list-file rules (a ";"
// starts a comment, the rest is trimmed and ends before an "="). Empty for a line that holds none.
std::string serialOfLine(std::string_view line);

} // namespace Q7
