#include "platform/LoadedModules.h"
#include "tests/support/ChildProcess.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <iostream>

namespace {

// Settings that are read once and the host's tables last as long as a process, so each test needs its own.
// ctest sees to that; this does when a test program is started by hand for several tests.
class OneProcessPerTest : public testing::EmptyTestEventListener {
    void OnTestProgramStart(const testing::UnitTest& tests) override {
        if (tests.test_to_run_count() <= 1)
            return;
        int failed = 0;
        for (int suiteIndex = 0; suiteIndex < tests.total_test_suite_count(); ++suiteIndex) {
            const testing::TestSuite& suite = *tests.GetTestSuite(suiteIndex);
            for (int index = 0; index < suite.total_test_count(); ++index) {
                if (const testing::TestInfo& test = *suite.GetTestInfo(index); test.should_run())
                    failed += passesAlone(std::string{suite.name()} + '.' + test.name()) ? 0 : 1;
            }
        }
        std::cout << tests.test_to_run_count() - failed << " passed, " << failed << " failed" << std::endl;
        std::_Exit(failed == 0 ? EXIT_SUCCESS : EXIT_FAILURE);
    }

    static bool passesAlone(const std::string& name) {
        const auto run = test::ChildProcess{{platform::programFile(), "--gtest_filter=" + name}}.wait();
        std::cout << (run.status == 0 ? "ok " + name + '\n' : run.output + run.errors);
        return run.status == 0;
    }
};

} // namespace

int main(int argc, char** argv) {
    // Not UTC, so that a test notices when local time is taken for it.
    setenv("TZ", "CST-8", 1); // NOLINT(concurrency-mt-unsafe): there is one thread yet
    testing::InitGoogleMock(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new OneProcessPerTest);
    return RUN_ALL_TESTS();
}
