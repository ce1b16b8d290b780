#include "hardware_q7/doorservice/utility/TextCursor.h"

namespace Q7 {

std::string midString(const TextCursor& cursor, int start, int end) {
    const auto length = static_cast<int>(cursor.text.size());
    const int stop = end < 0 ? length : end;
    if (start < 0 || start > stop || end >= length)
        return {};
    return {cursor.text.begin() + start, cursor.text.begin() + stop};
}

int findFrom(TextCursor& cursor, std::string_view pattern, int from, bool skip) {
    const std::size_t match = cursor.text.find(pattern, from == -1 ? 0 : static_cast<std::size_t>(cursor.position));
    if (match == std::string_view::npos)
        return -1;
    cursor.position = static_cast<int>(skip ? match + pattern.size() : match);
    return cursor.position;
}

} // namespace Q7
