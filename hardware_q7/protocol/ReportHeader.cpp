#include "hardware_q7/protocol/ReportHeader.h"

namespace Q7 {

std::string ReportHeader::payloadText() const {
    constexpr std::size_t maxTextSize = 511;
    return ByteReader{bytes}.text(size, std::min({payloadLength(), bytes.size() - size, maxTextSize}));
}

bool isReport(Bytes message) {
    const ReportHeader header{message};
    return header.isThere() && message.size() == ReportHeader::size + header.payloadLength();
}

OwnedBytes makeReport(ReportKind kind, std::uint32_t recordFlag, std::string_view payload) {
    OwnedBytes report(ReportHeader::size + payload.size());
    ByteWriter out{report};
    out.u8(ReportHeader::markerAt, ReportHeader::marker);
    out.u8(ReportHeader::kindAt, static_cast<std::uint8_t>(kind));
    out.u16be(ReportHeader::payloadLengthAt, static_cast<std::uint16_t>(payload.size()));
    out.u32le(ReportHeader::recordFlagAt, recordFlag);
    out.bytes(ReportHeader::size, asBytes(payload));
    return report;
}

DeviceIds announcedIds(std::string_view payloadText) {
    constexpr std::size_t shortIdField = 0;
    constexpr std::size_t globalIdField = 5;
    const auto fields = platform::split(payloadText, "|");
    if (fields.size() <= globalIdField)
        return {};
    return {std::string{fields[globalIdField]}, std::string{fields[shortIdField]}};
}

} // namespace Q7
