#pragma once

#include <string>
#include <string_view>

namespace Q7 {

// A read position in a text that the cursor does not own.
struct TextCursor {
    int position = 0;
    std::string_view text;
};

// The bytes from `start` up to, not including, `end`; a negative `end` stands for the end of the text. Empty unless
// both lie inside the text, so an `end` equal to its length gives nothing.
std::string midString(const TextCursor& cursor, int start, int end);

// Looks for `pattern`: from the start of the text when `from` is -1, else from the cursor's position. Moves the
// cursor to the match, or with `skip` behind it, and returns the new position. -1, and no move, without a match.
int findFrom(TextCursor& cursor, std::string_view pattern, int from, bool skip);

} // namespace Q7
