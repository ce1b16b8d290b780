#include "host/MemoryInfo.h"
#include "tests/hardware_q7/DriverFixture.h"

namespace Q7 {
namespace {

using testing::ElementsAre;
using testing::Pair;

class Readers : public DriverFixture {
protected:
    Readers() {
        site.write("config/controllers.ini", "[5]\ndevice-type=5\n[6]\ndevice-type=6\n[7]\nreader-doors=1;1;2\n");
        start();
    }
};

TEST_F(Readers, ADoorComesFromTheHostsRecord) {
    EXPECT_EQ(driver->getDoorByReader(0, 2, "7"), 2);
    EXPECT_EQ(driver->getDoorByReader(0, 3, "7"), -1);
    EXPECT_EQ(driver->getDoorByReader(0, -1, "7"), -1);
    EXPECT_EQ(driver->getDoorByReader(0, 0, "unknown"), -1);
}

TEST_F(Readers, WithoutAReportTheDeviceTypeAndThenTheKindGiveTheDirection) {
    const std::vector<std::tuple<const char*, int, int, int>> cases{
        {"unknown", 1, 1, 0}, {"5", 1, 1, 1}, {"6", 0, 1, 2}, {"6", 0, 2, 1},
        {"7", 1, 1, 2},       {"7", 2, 3, 2}, {"7", 2, 0, 1}, {"7", 3, 1, 1},
    };
    for (const auto& [board, kind, reader, direction] : cases)
        EXPECT_EQ(driver->getDirByReader(kind, reader, board), direction) << board << ' ' << kind << ' ' << reader;
}

TEST_F(Readers, TheLatestReportGivesTheDirectionOfTheFirstEightReaders) {
    const auto directions = [&] {
        std::string text;
        for (int reader = -2; reader < 10; ++reader)
            text += std::to_string(driver->getDirByReader(0, reader, "5"));
        return text;
    };
    site.write("config/check-door.ini", "[reader-info]\n5=8;7;9;0;0;0;0;255;8;8");
    EXPECT_EQ(directions(), "112121111211");

    host::DoorInfo& doors = *host::MemoryInfo::Instance()->getDoor();
    host::DRController reported = doors.getController("5").value();
    reported.readerInfo = "0;8";
    doors.update(reported);
    EXPECT_EQ(directions(), "111211111111");
}

TEST_F(Readers, TheReaderToDoorTablesAreLoadedOnce) {
    site.write("config/check-door.ini", "[reader-to-door-10]\n0=3\n1=3\n2=-1\n127=0\n128=9\n"
                                        "[reader-to-door-2]\n0=-1\n[reader-to-door-11]\n0=1");
    std::map<int, std::string> doors{{3, "kept"}};
    EXPECT_EQ(driver->getDoorIndex(2, doors), -1);
    EXPECT_EQ(driver->getDoorIndex(11, doors), -1);

    site.write("config/check-door.ini", "");
    EXPECT_EQ(driver->getDoorIndex(10, doors), 0);
    EXPECT_THAT(doors, ElementsAre(Pair(0, ""), Pair(3, "kept")));
}

} // namespace
} // namespace Q7
