#include "hardware_q7/doorservice/services/records/RecordFiles.h"

#include "hardware_q7/doorservice/services/records/RecordOutput.h"
#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "tests/support/TestSite.h"

#include <gmock/gmock.h>

namespace Q7 {
namespace {

using testing::HasSubstr;

class RecordFiles : public testing::Test {
protected:
    RecordFiles() {
        openLogFile("run.log");
        std::filesystem::create_directory("xml");
        settings.saveType = 0;
        settings.datadir = "rec\\";
        settings.xmlFormat = "<r t='%s' n='%s'>%s%s%s%s<c>%s</c>%s%s%s<i>%s</i>%s%s</r>";
        record.timeText = "2024-03-09 07:05:30";
        record.timeStamp = "20240309070530";
        record.name = "A&B<\"x\">'y'";
        record.cardNo = "110101199001011234";
        record.info = "</i><forged/>";
        record.openKind = "1";
    }

    std::string log() const { return site.read("run.log"); }

    const test::TestSite site;
    ServiceSettings settings{};
    PassRecord record;
};

TEST_F(RecordFiles, AnXmlDocumentEscapesEveryValueAndTheFirstIsNotLostToAMissingFolder) {
    settings.format = "xml";
    record.address = "a\x01"
                     "b\x08\x0B\x0C\x0E\x1F"
                     "c\t\r\n";
    saveRecord(record, settings, 1);
    saveRecord(record, settings, 1);
    const std::string expected = "<r t='2024-03-09 07:05:30' n='A&amp;B&lt;&quot;x&quot;&gt;&apos;y&apos;'>"
                                 "a b     c\t\r\n<c>110101199001011234</c><i>&lt;/i&gt;&lt;forged/&gt;</i>1</r>";
    EXPECT_EQ(site.read("rec/20240309070530-00001.xml"), expected);
    EXPECT_EQ(site.read("rec/20240309070530-00002.xml"), expected);
    EXPECT_EQ(test::countOf("错误：打开文件失败=rec\\20240309070530-00001.xml\r\n", log()), 1);
}

TEST_F(RecordFiles, ATextFileGetsOneLinePerRecordOfItsPackage) {
    settings.format = "txt";
    settings.datadir = "";
    record.name = "a\r\nb";
    saveRecord(record, settings, 12);
    record.cardNo = "2";
    saveRecord(record, settings, 12);
    EXPECT_EQ(site.read("20240309070530-00000012.txt"),
              "2024-03-09 07:05:30\ta  b\t\t\t\t\t110101199001011234\t\t\t\t</i><forged/>\t\t1\t\t\t\t\t\t\t\t\r\n"
              "2024-03-09 07:05:30\ta  b\t\t\t\t\t2\t\t\t\t</i><forged/>\t\t1\t\t\t\t\t\t\t\t\r\n");
}

// A write that fails may have added a part already: it is not tried again.
TEST_F(RecordFiles, AFailedWriteIsNotTriedAgain) {
    settings.format = "txt";
    settings.datadir = "";
    std::filesystem::create_symlink("/dev/full", "20240309070530-00000012.txt");
    EXPECT_EQ(writeRecordTxt(settings, record, 12), -1);
    EXPECT_EQ(test::countOf("错误：写入文件失败=20240309070530-00000012.txt\r\n", log()), 1);
    EXPECT_EQ(test::countOf("打开文件失败", log()), 0);
}

TEST_F(RecordFiles, OnlyAnExactFormatNameWritesAFile) {
    for (const char* format : {"XML", "TXT", "", "json"}) {
        settings.format = format;
        saveRecord(record, settings, 1);
    }
    EXPECT_FALSE(std::filesystem::exists("rec"));
}

TEST_F(RecordFiles, AnIdNumberKeepsTheLineOfItsFirstRecord) {
    writeIdInfoFile(record);
    PassRecord later = record;
    later.name = "later";
    writeIdInfoFile(later);
    EXPECT_THAT(site.read("xml/110101199001011234.txt"), HasSubstr("\tA&B<\"x\">'y'\t"));

    for (const char* number :
         {"11010119900101123", "1101011990010112345", "../../../../etc/xx", "11010119900101\\/:4"}) {
        later.cardNo = number;
        writeIdInfoFile(later);
    }
    later.cardNo = "";
    EXPECT_EQ(writeIdInfoFile(later), -1);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator{"xml"}, {}), 1);
}

} // namespace
} // namespace Q7
