#include "hardware_q7/doorservice/idcard/IdCardText.h"

#include "hardware_q7/doorservice/idcard/NameTables.h"
#include "hardware_q7/doorservice/utility/PackageCounter.h"
#include "hardware_q7/doorservice/utility/Setting.h"
#include "hardware_q7/doorservice/utility/WideText.h"
#include "platform/Text.h"

#include <algorithm>
#include <array>

namespace Q7 {
namespace {

const ReadOnce<int> parseVersion{IniFile::local, "global", "2nd-parse-ver", 1};

constexpr std::size_t conversionBufferSize = 10240;
constexpr std::size_t extraWorkSize = 128;
constexpr int lastAttempt = 3;
constexpr int olderReadingAttempt = 2;

using Text = std::array<std::uint8_t, idCardTextSize>;

enum class Kind { identityCard, residencePermit, permanentResidence };

constexpr std::size_t kindAt = 248;

Kind kindOf(const Text& text) {
    if (text[kindAt + 1] == 0 && text[kindAt] == 'J')
        return Kind::residencePermit;
    if (text[kindAt + 1] == 0 && text[kindAt] == 'I')
        return Kind::permanentResidence;
    return Kind::identityCard;
}

// Where a field stands on the card, how many bytes it takes there, and how many GBK bytes of it are kept.
struct Field {
    std::size_t at;
    std::size_t width;
    std::size_t kept = conversionBufferSize;
};

// One layout for the resident identity card and the residence permit, whose extra text is shorter.
struct ResidentLayout {
    Field name{0, 30, 30};
    Field sex{30, 2};
    Field nation{32, 4};
    Field birth{36, 16, 8};
    Field address{52, 70, 70};
    Field idNumber{122, 36, 18};
    Field issuer{158, 30, 30};
    Field validFrom{188, 16, 8};
    Field validTo{204, 16, 8};
    Field extra;
    bool hasNation;
};

constexpr ResidentLayout identityCard{.extra = {220, 36, 72}, .hasNation = true};
constexpr ResidentLayout residencePermit{.extra = {220, 18, 9}, .hasNation = false}; // the pass number

struct PermanentLayout {
    Field englishName{0, 120, 60};
    Field sex{120, 2};
    Field idNumber{122, 30, 15};
    Field country{152, 6, 3};
    Field name{158, 30, 30};
    Field validFrom{188, 16, 8};
    Field validTo{204, 16, 8};
    Field birth{220, 16, 8};
};

constexpr PermanentLayout permanentResidence;

std::string toGbk(std::u16string_view text) {
    return UNICODE2LOCAL(text, CodePage::gbk, conversionBufferSize);
}

// The characters of the field, converted. A field ends at its own width on the card, so a full one never runs on
// into the next.
std::string converted(const Text& text, const Field& field) {
    const ByteReader reader{text};
    std::u16string characters;
    for (std::size_t at = field.at; at + 1 < field.at + field.width; at += 2)
        characters += static_cast<char16_t>(reader.u16le(at));
    return toGbk(characters);
}

std::string valueOf(const Text& text, const Field& field) {
    const std::string bytes = converted(text, field);
    const std::string_view value{bytes.data(), std::min(bytes.find_first_of(std::string_view{" \0", 2}), bytes.size())};
    return std::string{platform::cutAtCharacter(value, field.kept)};
}

template <std::size_t size>
void store(std::array<char, size>& field, std::string_view value) {
    const std::string_view kept = platform::cutAtCharacter(platform::upToZero(value), size - 1);
    std::ranges::copy(kept, field.begin());
}

std::string_view sexOf(char digit) {
    return digit == '1' ? "男" : "女";
}

std::string extraOf(std::string_view kind, std::string_view text) {
    return std::string{kind} + "$" + std::string{platform::cutAtCharacter(text, extraWorkSize - 1)};
}

void readResident(const Text& text, const ResidentLayout& layout, std::string_view kind, host::PERSONINFOA& person) {
    store(person.name, valueOf(text, layout.name));
    store(person.sex, sexOf(converted(text, layout.sex).c_str()[0]));
    if (layout.hasNation)
        store(person.nation, nationalityName(converted(text, layout.nation).substr(0, 2)));
    store(person.birth, valueOf(text, layout.birth));
    store(person.address, valueOf(text, layout.address));
    store(person.idNumber, valueOf(text, layout.idNumber));
    store(person.issuer, valueOf(text, layout.issuer));
    store(person.validFrom, valueOf(text, layout.validFrom));
    store(person.validTo, valueOf(text, layout.validTo));
    store(person.extra, extraOf(kind, valueOf(text, layout.extra)));
}

void readPermanent(const Text& text, host::PERSONINFOA& person) {
    const PermanentLayout& layout = permanentResidence;
    store(person.extra, extraOf("永居证", valueOf(text, layout.englishName)));
    store(person.sex, sexOf(converted(text, layout.sex).c_str()[0]));
    store(person.idNumber, valueOf(text, layout.idNumber));
    store(person.nation, countryName(valueOf(text, layout.country)));
    store(person.name, valueOf(text, layout.name));
    store(person.validFrom, valueOf(text, layout.validFrom));
    store(person.validTo, valueOf(text, layout.validTo));
    store(person.birth, valueOf(text, layout.birth));
}

void readFixedOffsets(const Text& text, host::PERSONINFOA& person) {
    switch (kindOf(text)) {
    case Kind::identityCard:
        return readResident(text, identityCard, "身份证", person);
    case Kind::residencePermit:
        return readResident(text, residencePermit, "港澳台居住证", person);
    case Kind::permanentResidence:
        return readPermanent(text, person);
    }
}

// The older reading takes the text as one line of tokens, each a value and the blanks behind it, in the order of
// the card's fields. Past the line's end it reads zero bytes.
class Tokens {
public:
    explicit Tokens(std::string line) : line{std::move(line)} {}

    // At most `limit` bytes. A token that begins with a blank gives an empty value; a zero byte ends the value.
    std::string next(std::size_t limit) {
        std::string field(limit, '\0');
        bool nonBlankSeen = false;
        bool blankSeen = false;
        std::size_t i = 0;
        for (; i < limit; ++i) {
            const char c = at(position + i);
            if (c == ' ') {
                blankSeen = true;
            } else if (nonBlankSeen && blankSeen) {
                break;
            } else {
                field[i] = c;
                nonBlankSeen = true;
            }
        }
        position += i;
        return std::string{platform::upToZero(std::string_view{field})};
    }

    std::string bytes(std::size_t count) {
        std::string taken;
        for (std::size_t i = 0; i < count; ++i)
            taken += at(position + i);
        position += count;
        return taken;
    }

private:
    char at(std::size_t index) const { return index < line.size() ? line[index] : '\0'; }

    std::string line;
    std::size_t position = 0;
};

void readTokens(const Text& text, std::u16string_view appendedText, host::PERSONINFOA& person) {
    constexpr std::size_t longToken = 128;
    Tokens tokens{converted(text, {0, idCardTextSize})};

    store(person.name, tokens.next(longToken));
    store(person.sex, sexOf(tokens.bytes(1)[0]));
    store(person.nation, nationalityName(platform::upToZero(std::string_view{tokens.bytes(2)})));
    store(person.birth, tokens.next(8));
    store(person.address, tokens.next(longToken));
    store(person.idNumber, tokens.next(18));
    store(person.issuer, tokens.next(longToken));
    store(person.validFrom, tokens.next(8));
    store(person.validTo, tokens.next(8));
    appendedText = platform::upToZero(appendedText);
    if (!appendedText.empty())
        store(person.extra, toGbk(appendedText));
}

// The ID-card block around the text, as far as the card goes; a text alone stands behind a zeroed head.
OwnedBytes badBlockOf(const Text& text, Bytes block) {
    if (!block.empty())
        return copyOf(atMost(block, IdCardBlock::cardSize));
    OwnedBytes kept(IdCardBlock::textAt, 0);
    kept.insert(kept.end(), text.begin(), text.end());
    return kept;
}

bool hasNameAndNumber(const host::PERSONINFOA& person) {
    return person.name[0] != '\0' && person.idNumber[0] != '\0';
}

} // namespace

// Each failed reading tries the next way, up to the last one.
// NOLINTNEXTLINE(misc-no-recursion)
int Parse2ndMsg(host::PERSONINFOA& person, Bytes text, std::u16string_view appendedText, int attempt, Bytes block) {
    Text copy{};
    std::ranges::copy(atMost(text, copy.size()), copy.begin());
    person = {};
    if (parseVersion.get() == 0 || attempt == olderReadingAttempt)
        readTokens(copy, appendedText, person);
    else
        readFixedOffsets(copy, person);
    if (hasNameAndNumber(person))
        return 0;

    const int number = currentPackageNumber();
    if (number != 0) {
        const std::string remark = platform::formatText("-bad(Parse2ndMsg)-%d", attempt + 1);
        dumpBadPackage(number, remark.c_str(), badBlockOf(copy, block));
    }
    if (attempt < lastAttempt)
        return Parse2ndMsg(person, text, appendedText, attempt + 1, block);
    return -1;
}

} // namespace Q7
