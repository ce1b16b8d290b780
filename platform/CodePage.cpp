#include "platform/CodePage.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <system_error>

#include <iconv.h>

namespace platform {
namespace {

// How many bytes at the front of `rest` one "?" stands for.
using SkipRule = std::size_t (*)(std::string_view rest);

std::size_t oneByte(std::string_view /*rest*/) {
    return 1;
}

std::size_t oneUtf16Unit(std::string_view /*rest*/) {
    return sizeof(char16_t);
}

std::size_t oneUtf8Character(std::string_view rest) {
    std::size_t length = 1;
    while (length < rest.size() && (static_cast<unsigned char>(rest[length]) & 0xC0U) == 0x80U)
        ++length;
    return length;
}

class Converter {
public:
    Converter(const char* from, const char* to, SkipRule skip) : descriptor{iconv_open(to, from)}, skip{skip} {
        if (reinterpret_cast<std::intptr_t>(descriptor) == -1)
            throw std::system_error{errno, std::generic_category(), std::string{"iconv "} + from + " to " + to};
    }
    ~Converter() { iconv_close(descriptor); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    template <class Char = char>
    std::basic_string<Char> convert(std::string_view bytes) {
        const std::lock_guard guard{lock};
        std::basic_string<Char> text;
        while (!bytes.empty()) {
            std::array<Char, 256> piece{};
            // iconv does not write to its input; its declaration only lacks the const.
            char* in = const_cast<char*>(bytes.data());
            char* out = reinterpret_cast<char*>(piece.data());
            std::size_t inLeft = bytes.size();
            std::size_t outLeft = sizeof piece;
            const bool stuck = iconv(descriptor, &in, &inLeft, &out, &outLeft) == SIZE_MAX && errno != E2BIG;

            text.append(piece.data(), piece.size() - outLeft / sizeof(Char));
            bytes.remove_prefix(bytes.size() - inLeft);
            if (stuck) {
                text.push_back(Char{'?'});
                bytes.remove_prefix(std::min(skip(bytes), bytes.size()));
            }
        }
        return text;
    }

    // For two encodings that both extend ASCII.
    std::string convertUnlessAscii(std::string_view bytes) {
        const bool isAscii = std::ranges::all_of(bytes, [](unsigned char byte) { return byte < 0x80; });
        return isAscii ? std::string{bytes} : convert(bytes);
    }

private:
    std::mutex lock; // guards `descriptor`
    iconv_t descriptor;
    SkipRule skip;
};

constexpr const char* utf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

// Opened up front: iconv_open takes the dynamic loader's lock, which is held while an unloading module waits
// for its threads.
Converter fromGbk{"GBK", "UTF-8", oneByte};
Converter toGbk{"UTF-8", "GBK", oneUtf8Character};
Converter fromGb18030{"GB18030", "UTF-8", oneByte};
Converter toGb18030{"UTF-8", "GB18030", oneUtf8Character};
Converter fromUtf16{utf16, "UTF-8", oneUtf16Unit};
Converter toUtf16{"UTF-8", utf16, oneUtf8Character};

} // namespace

std::string gbkToUtf8(std::string_view text) {
    return fromGbk.convertUnlessAscii(text);
}

std::string utf8ToGbk(std::string_view text) {
    return toGbk.convertUnlessAscii(text);
}

std::string gb18030ToUtf8(std::string_view text) {
    return fromGb18030.convertUnlessAscii(text);
}

std::string utf8ToGb18030(std::string_view text) {
    return toGb18030.convertUnlessAscii(text);
}

std::u16string utf8ToUtf16(std::string_view text) {
    return toUtf16.convert<char16_t>(text);
}

std::string utf16ToUtf8(std::u16string_view text) {
    return fromUtf16.convert({reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t)});
}

} // namespace platform
