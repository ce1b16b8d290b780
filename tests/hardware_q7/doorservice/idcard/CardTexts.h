#pragma once

#include "host/PersonInfo.h"
#include "tests/support/FakeWlt.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Card texts written by hand: UCS-2 characters, little-endian, at the card's offsets, blanks elsewhere.
namespace test {

class CardText {
public:
    CardText() {
        for (std::size_t at = 0; at < bytes.size(); at += 2)
            bytes[at] = ' ';
    }

    CardText& put(std::size_t at, std::u16string_view characters) {
        for (const char16_t c : characters) {
            bytes.at(at++) = static_cast<std::uint8_t>(c & 0xFFU);
            bytes.at(at++) = static_cast<std::uint8_t>(c >> 8U);
        }
        return *this;
    }

    CardText& raw(std::size_t at, std::uint8_t byte) {
        bytes.at(at) = byte;
        return *this;
    }

    std::array<std::uint8_t, 256> bytes{};
};

// A resident identity card as it comes from a reader.
inline CardText residentCard() {
    return CardText{}
        .put(0, u"张三")
        .put(30, u"1")
        .put(32, u"01")
        .put(36, u"19900101")
        .put(52, u"北京市东城区景山前街4号")
        .put(122, u"11010119900101123X")
        .put(158, u"北京市公安局东城分局")
        .put(188, u"20100101")
        .put(204, u"20300101");
}

// A permanent residence permit.
inline CardText permanentCard() {
    return CardText{}
        .put(0, u"ZHANG SAN")
        .put(120, u"1")
        .put(122, u"USA110019900101")
        .put(152, u"USA")
        .put(158, u"张三")
        .put(188, u"20150101")
        .put(204, u"20250101")
        .put(220, u"19900101")
        .put(248, u"I");
}

// The block in which a controller sends a card: head, text, photo, one byte, the extension text and, unless told
// otherwise, the zero byte that ends it. Exactly so long, so that a read beyond it is caught.
inline std::vector<std::uint8_t> cardBlock(const CardText& text, std::string_view extension = "",
                                           const std::string& photo = fakeWlt::photo(), bool endsWithZero = true) {
    std::vector<std::uint8_t> block{0xAA, 0xAA, 0xAA};
    block.resize(14, 0);
    block.insert(block.end(), text.bytes.begin(), text.bytes.end());
    block.insert(block.end(), photo.begin(), photo.end());
    block.push_back(0);
    block.insert(block.end(), extension.begin(), extension.end());
    if (endsWithZero)
        block.push_back(0);
    return block;
}

using host::textOf;

// The ten fields, "|" between them.
inline std::string fieldsOf(const host::PERSONINFOA& person) {
    return textOf(person.name) + "|" + textOf(person.sex) + "|" + textOf(person.nation) + "|" + textOf(person.birth) +
           "|" + textOf(person.address) + "|" + textOf(person.idNumber) + "|" + textOf(person.issuer) + "|" +
           textOf(person.validFrom) + "|" + textOf(person.validTo) + "|" + textOf(person.extra);
}

} // namespace test
