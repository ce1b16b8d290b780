#include "hardware_q7/doorservice/services/settings/ServiceSettings.h"
#include "tests/support/TestSite.h"

#include <gmock/gmock.h>

namespace Q7 {
namespace {

TEST(ServiceSettings, WithoutAFileTheServiceStoresButDecidesNothing) {
    const test::TestSite site;
    const ServiceSettings s = readServiceSettings();
    EXPECT_EQ(std::tuple(s.port, s.antibackServicePort, s.msgThreadCount, s.dbThreadCount, s.listUpdateInterval),
              std::tuple(50000, 65534, 1, 1, 180));
    EXPECT_EQ(std::tuple(s.saveType, s.openDelay, s.devVersion), std::tuple(1, 3000, FrameFormat::current));
    EXPECT_EQ(s.serverVerify | s.timezoneVerify | s.antibackVerify | s.serverOpen | s.openForFail, 0);
}

TEST(ServiceSettings, TheApplicationsDatabaseSectionWinsAndTextsAreCut) {
    const test::TestSite site;
    const std::string sections =
        "[db]\nthread-cnt=2\n[db3]\nthread-cnt=0\n[data]\nxmlFormat=" + std::string(11'000, 'x');
    for (const auto& [application, threads] : {std::pair{"3", 0}, {"4", 2}}) {
        site.write("config.ini", sections + "\n[app]\nappid=" + application);
        readApplication();
        EXPECT_EQ(readServiceSettings().dbThreadCount, threads);
    }
    EXPECT_EQ(readServiceSettings().xmlFormat.size(), 10'239U);
}

} // namespace
} // namespace Q7
