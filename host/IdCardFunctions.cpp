/*
 * Forwards the ID-card calls to functions held in two atomic slots, which start out empty.
 */
#include "host/IdCardFunctions.h"

#include <atomic>

namespace host {
namespace {

constinit std::atomic<ParseInfoFunction*> parseSlot = nullptr;
constinit std::atomic<Parse2ndBmpFunction*> decodeSlot = nullptr;

} // namespace

int parseInfo(PERSONINFOA& person, std::span<const std::uint8_t> block, std::string& extension,
              const std::string* photoPath) {
    // Read once into a local, so that the null test and the call use the same pointer even when
    // another thread empties the slot in between.
    ParseInfoFunction* const parse = parseSlot;
    return parse ? parse(person, block, extension, photoPath) : -1;
}

int parse2ndBmp(const std::string& wltPath, std::span<const std::uint8_t> data) {
    Parse2ndBmpFunction* const decode = decodeSlot;
    return decode ? decode(wltPath, data) : 0;
}

void setIdCardFunctions(ParseInfoFunction* parse, Parse2ndBmpFunction* decode) {
    parseSlot = parse;
    decodeSlot = decode;
}

} // namespace host
