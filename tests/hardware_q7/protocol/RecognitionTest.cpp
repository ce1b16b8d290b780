#include "hardware_q7/protocol/Recognition.h"

#include "hardware_q7/protocol/HttpRequest.h"
#include "tests/support/Frames.h"

#include <gmock/gmock.h>

namespace Q7 {
namespace {

using test::answerFrame;
using test::bytes;
using test::Frame;
using test::hex;
using test::idCardBlock;
using test::join;
using test::prefixed;
using test::report;
using test::text;
using Kind = Recognition::Kind;

constexpr std::size_t all = SIZE_MAX;

struct Case {
    const char* name;
    Frame held;
    Kind kind;
    std::size_t taken = all;
    std::size_t packageAt = 0;
    std::size_t packageSize = 0;
};

void expectCases(Transport transport, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        const Recognition front = recognise(c.held, transport);
        EXPECT_EQ(front.kind, c.kind) << c.name;
        EXPECT_EQ(front.taken, c.kind == Kind::incomplete ? 0 : std::min(c.taken, c.held.size())) << c.name;
        EXPECT_EQ(hex(front.package), hex(slice(Bytes{c.held}, c.packageAt, c.packageSize))) << c.name;
    }
}

Frame cut(Frame frame, std::size_t size) {
    frame.resize(size);
    return frame;
}

TEST(Recognition, Datagrams) {
    const std::string longest(1024, 'x');
    expectCases(Transport::udp,
                {
                    {"link checks", bytes("c9 c9"), Kind::linkCheck, 1, 0, 1},
                    {"report", join({report(4, "abc"), bytes("c9")}), Kind::message, 11, 0, 11},
                    {"cut report", cut(report(4, "abc"), 10), Kind::incomplete},
                    {"cut header", bytes("c8 02 00"), Kind::incomplete},
                    {"largest report", bytes("c8 02 27 f8"), Kind::incomplete},
                    {"too large a report", bytes("c8 02 27 f9"), Kind::neverFits},
                    {"answer", join({answerFrame(0x11), bytes("c9")}), Kind::answerFrame, 33, 0, 33},
                    {"cut answer", cut(answerFrame(0x11), 31), Kind::incomplete},
                    {"largest answer", answerFrame(3, 1, Frame(1967)), Kind::answerFrame, all, 0, 2000},
                    {"too large an answer", answerFrame(3, 1, Frame(1968)), Kind::badAnswerLength},
                    {"ID card", join({idCardBlock("a|b"), bytes("c9")}), Kind::message, 1299, 0, 1298},
                    {"ID card without its end", cut(idCardBlock(longest), 2319), Kind::incomplete},
                    {"longest extension", idCardBlock(longest), Kind::message, all, 0, 2319},
                    {"too long an extension", idCardBlock(longest + 'x'), Kind::cutIdCardBlock, 2319, 0, 2319},
                    {"request", text("GET /?a=1 HTTP/1.1\r\n"), Kind::httpRequest, all, 0, 20},
                    {"no request", text("GET /?a=1"), Kind::message, all, 0, 9},
                    {"text", text("12345678\n张"), Kind::message, all, 0, 11},
                    {"short text", text("1234567"), Kind::unknown},
                    {"control byte", text("1234\t6789"), Kind::unknown},
                });
}

TEST(Recognition, Streams) {
    expectCases(Transport::tcp,
                {
                    {"bare link check", bytes("c9"), Kind::unknown},
                    {"padded answer", prefixed(join({answerFrame(0x11), Frame(2)})), Kind::answerFrame, all, 4, 33},
                    {"answer beyond its prefix", prefixed(cut(answerFrame(0x11), 32)), Kind::badAnswerLength},
                    {"too large an answer", prefixed(answerFrame(3, 1, Frame(1968))), Kind::badAnswerLength},
                    {"bare answer", answerFrame(0x11), Kind::neverFits},
                    {"largest report", bytes("00 00 27 fc c8"), Kind::incomplete},
                    {"too large a report", bytes("00 00 27 fd c8"), Kind::neverFits},
                    {"empty report", bytes("00 00 00 00 c8"), Kind::zeroPrefix},
                    {"half a character", prefixed(text("ab\xD5")), Kind::unknown},
                    {"no text in the making", bytes("00 00 00 20 41 01"), Kind::badPrefix},
                    {"too long a text", prefixed(Frame(300, 'x')), Kind::unknown},
                    {"long digits", join({prefixed(Frame(300, '1')), bytes("00")}), Kind::message, all, 0, 305},
                    {"long digits in the making", cut(prefixed(Frame(300, '1')), 6), Kind::incomplete},
                    {"bare text", text("12345678"), Kind::badPrefix},
                    {"request in the making", text("GE"), Kind::incomplete},
                    {"request without its end", text("GET /?a=1 HTT"), Kind::incomplete},
                    {"request", text("GET /?a=1 HTTP/1"), Kind::httpRequest, all, 0, 16},
                    {"endless request", join({text("GET "), Frame(10'236, 'x')}), Kind::neverFits},
                });
}

// The packages of a stream that arrives in these pieces.
std::vector<Frame> packagesOf(const std::vector<Bytes>& pieces) {
    std::vector<Frame> packages;
    Frame held;
    for (const Bytes piece : pieces) {
        held.insert(held.end(), piece.begin(), piece.end());
        for (Recognition front{}; (front = recognise(held, Transport::tcp)).kind != Kind::incomplete;) {
            packages.push_back(copyOf(front.package));
            held.erase(held.begin(), held.begin() + static_cast<std::ptrdiff_t>(front.taken));
        }
    }
    return packages;
}

TEST(Recognition, AStreamGivesTheSamePackagesWhereverItIsCut) {
    Frame stream;
    std::vector<Frame> packages;
    const auto addPrefixed = [&](const Frame& package) {
        stream = join({stream, prefixed(package)});
        packages.push_back(package);
    };
    const auto addBareIdCard = [&](const std::string& extension) {
        stream = join({stream, idCardBlock(extension)});
        packages.push_back(cut(idCardBlock(extension), 1295 + extension.size()));
    };
    addPrefixed(bytes("c9"));
    addPrefixed(report(2, "0012345678|1"));
    addBareIdCard("gate|1");
    addPrefixed(answerFrame(0x11));
    addPrefixed(text("1234张三|珅"));
    addPrefixed(bytes("aa aa")); // a character that makes an answer's mark with the block behind it
    addBareIdCard("");
    addPrefixed(idCardBlock("x"));
    addPrefixed(Frame(299, 'x'));
    addPrefixed(bytes("c9"));

    const Bytes whole{stream};
    std::vector<Bytes> singleBytes;
    for (std::size_t at = 0; at < whole.size(); ++at) {
        ASSERT_TRUE(packagesOf({whole.first(at), whole.subspan(at)}) == packages) << "cut at " << at;
        singleBytes.push_back(whole.subspan(at, 1));
    }
    EXPECT_TRUE(packagesOf(singleBytes) == packages);
}

TEST(HttpRequest, AValueBecomesAReportOrAText) {
    const auto withHeader = [](const char* header, const char* payload) {
        return join({bytes(header), text(payload)});
    };
    const std::vector<std::pair<const char*, Frame>> cases{
        {".signal.a", withHeader("c8 06 00 01 00 00 00 00", "a")},
        {".heartbeat.1%7C2%7c3", withHeader("c8 04 00 05 00 00 00 00", "1|2|3")},
        {".getright.", withHeader("c8 08 00 00 00 00 00 00", "")},
        {".ackright.a=b", withHeader("c8 09 00 03 00 00 00 00", "a=b")},
        {".gettime.%D5%C5", withHeader("c8 0a 00 02 00 00 00 00", "张")},
        {".sendlog.258|珅|||||||||3", withHeader("c8 07 00 0c 02 01 00 00", "珅|||||||||3")},
        {".sendlog.77||||||||||1|", withHeader("c8 01 00 0b 4d 00 00 00", "|||||||||1|")},
        {".sendlog.x|", withHeader("c8 02 00 00 00 00 00 00", "")},
        {".Signal.a", text(".Signal.a")},
        {"a+b%20%zz%4", text("a+b %zz%4")},
        {"ab%00cd", text("ab")},
    };
    for (const auto& [value, message] : cases) {
        const auto converted = convertHttpRequest(std::string{"GET /x?v="} + value + " HTTP/1.1\r\nHost: a=b HTTP");
        EXPECT_EQ(hex(converted.value().bytes), hex(message)) << value;
    }
    EXPECT_EQ(convertHttpRequest("GET /x HTTP/1.1 a=b")->bytes, text("GET /x HTTP/1.1 a=b"));
    EXPECT_FALSE(convertHttpRequest("GET /?v=.sendlog.77 HTTP"));
}

} // namespace
} // namespace Q7
