#pragma once

#include "host/InfoExt.h"
#include "host/People.h"
#include "tests/hardware_q7/DriverFixture.h"

namespace Q7 {

// Controllers 7 (right mode 2, with fingerprints) and 9 (right mode 1) at the fake controller, 8 unreachable.
class RightsFixture : public DriverFixture {
protected:
    // As Linux names them.
    const std::string pendingFile = test::utf8(u8"权限同步/G7-待处理.txt");
    const std::string processingFile = test::utf8(u8"权限同步/G7-处理中.txt");

    RightsFixture() {
        site.write("config/controllers.ini",
                   "[7]\naddress=" + controller.address() +
                       "\nname=东门\nglobal-id=G7\nright-mode=2\nfinger=1\n"
                       "[8]\naddress=192.0.2.8:65534\nglobal-id=G8\nright-mode=2\nreachable=0\n"
                       "[9]\naddress=" +
                       controller.address() + "\nright-mode=1\n");
    }

    // `q7` and `card` are lines of those sections; the first of two equal keys counts.
    void startWith(const std::string& q7, const std::string& card = "") {
        driver.reset();
        site.write("WltRS.dll", "");
        site.write("config/static.ini",
                   "[card]\n" + card + "\nmsg-timeouts=1000\n[q7]\n" + q7 + "\nservice-enabled=0\n");
        site.write("config.ini", port.serviceSettings());
        driver.emplace().initialize();
    }

    static host::PowerInfo rightOf(const std::string& card) {
        host::PowerInfo right;
        right.card = card;
        right.fullCard = card;
        right.startTime = "2024-01-01 00:00:00";
        right.endTime = "2099-12-31 23:59:59";
        right.readerMask = 0xFF;
        return right;
    }

    // Person 20, 李四, of type 3 and barred, holding `card`, which is reported lost and whose validity ended on
    // 2024-03-01: the holder whom a right must not let through.
    static void addBarredHolderOfLostCard(const std::string& card) {
        host::people::addMan(
            {.id = 20, .kind = "2", .type = "3", .name = "李四", .blacklist = 1, .staffNumber = "", .idNumber = ""});
        host::people::addCard(
            card,
            {.id = 1, .state = 5, .person = 20, .startTime = "2024-01-01 00:00:00", .endTime = "2024-03-01 00:00:00"});
    }

    static std::vector<host::EvInfoExt> rowsOf(std::string_view type) {
        std::vector<host::EvInfoExt> rows;
        host::databaseAccess::queryInfoExt(type, "", "", rows);
        return rows;
    }

    std::string pendingLines() const { return site.read(pendingFile); }
};

} // namespace Q7
