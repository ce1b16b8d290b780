#pragma once

#include "platform/Text.h"
#include "tests/hardware_q7/doorservice/idcard/CardTexts.h"
#include "tests/support/FakeSdt.h"
#include "tests/support/TestSite.h"

#include <filesystem>
#include <string>
#include <vector>

// The fake reader library in a test's service folder, the working directory.
namespace test {

// The reader's library, by default the whole one, and the photo library beside it.
inline void installFakeReader(const char* library = "sdtapi.dll", bool withPhotoLibrary = true) {
    std::filesystem::copy_file(std::string{FAKE_DECODER_FOLDER "/"} + library, "sdtapi.dll");
    if (withPhotoLibrary)
        std::filesystem::copy_file(FAKE_DECODER_FOLDER "/WltRS.dll", "WltRS.dll");
}

inline void scriptReader(const TestSite& site, const std::string& lines) {
    site.write(fakeSdt::scriptFile, lines);
}

inline void putCard(const TestSite& site, const CardText& text, std::u16string_view appended = u"",
                    const std::string& photo = fakeWlt::photo()) {
    site.write(fakeSdt::textFile, std::string{text.bytes.begin(), text.bytes.end()});
    std::string appendedBytes;
    for (const char16_t c : appended) {
        appendedBytes += static_cast<char>(c & 0xFFU);
        appendedBytes += static_cast<char>(c >> 8U);
    }
    site.write(fakeSdt::appendedFile, appendedBytes);
    site.write(fakeSdt::photoFile, photo);
}

// The calls that the library got, one line each.
inline std::vector<std::string> readerCalls(const TestSite& site) {
    std::vector<std::string> calls;
    const std::string log = site.read(fakeSdt::logFile);
    for (const std::string_view line : platform::split(log, "\n")) {
        if (!line.empty())
            calls.emplace_back(line);
    }
    return calls;
}

} // namespace test
