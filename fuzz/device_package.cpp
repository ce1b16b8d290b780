// What a controller sends to the door service, on UDP or TCP, cut into receives as the input's parts say: the
// receive path recognises the packages, and the service handles each one as the real service does with the
// settings of a test site and one white list, answers included, on the calling thread. Its endpoint is quiet and
// its peer's address is 0.0.0.0, so that nothing goes out.
#include "fuzz/Input.h"
#include "fuzz/QuietEndpoint.h"
#include "fuzz/Site.h"
#include "hardware_q7/ReportHooks.h"
#include "hardware_q7/doorservice/BizHandler.h"
#include "hardware_q7/doorservice/Inbox.h"
#include "hardware_q7/doorservice/ReceivePath.h"
#include "hardware_q7/doorservice/services/lists/ListReload.h"
#include "hardware_q7/doorservice/services/lists/ListStore.h"
#include "hardware_q7/doorservice/services/records/RecordOutput.h"
#include "hardware_q7/doorservice/utility/ServiceState.h"
#include "hardware_q7/doorservice/utility/StreamManager.h"
#include "platform/Path.h"

namespace {

constexpr int inputsBetweenCleanings = 500;

struct Service {
    Service() {
        site.write("config.ini", "[net]\nport=4700\nantiback-service-port=0\nthread-cnt=0\n[tts]\nenabled=0\n");
        site.write(platform::nativePath(Q7::whiteListFile),
                   "11010119900101123X=张三#7\n12345678\n; a comment\n87654321=李四#8|||||||2020-01-01 00:00:00|"
                   "2030-01-01 00:00:00\n");
        Q7::serviceRunning = true;
        Q7::readApplication();
        Q7::BizHandler& service = Q7::BizHandler::instance();
        service.context.settings = Q7::readServiceSettings();
        service.context.defaultHandlerEnabled = true;
        service.context.messageHook = Q7::RptMsgHandler_SyncMsgHandler;
        service.context.asyncRecordHook = Q7::askHostVerification;
        Q7::startRecordOutput(service.context.settings, [](const Q7::RecordOutput::Job& job) {
            job();
            return true;
        });
        Q7::reloadLists(Q7::listStore());
    }

    // What handling leaves behind: records, files of unknown packages and the run log.
    void clean() const { site.clearExcept({"config.ini", platform::nativePath(Q7::whiteListFile).filename()}); }

    fuzz::Site site;
    const ACE_INET_Addr peer{5000, "0.0.0.0"};
    const std::shared_ptr<fuzz::QuietEndpoint> udp = std::make_shared<fuzz::QuietEndpoint>(Q7::Transport::udp);
    const std::shared_ptr<fuzz::QuietEndpoint> tcp = std::make_shared<fuzz::QuietEndpoint>(Q7::Transport::tcp);
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Service service;
    static int runs = 0;
    if (++runs % inputsBetweenCleanings == 0)
        service.clean();

    fuzz::Input input{{data, size}};
    const std::shared_ptr<fuzz::QuietEndpoint>& endpoint = (input.byte() & 1U) != 0 ? service.tcp : service.udp;
    Q7::StreamManager::instance().add(service.peer, endpoint);
    Q7::Inbox inbox{service.peer};
    while (!input.empty()) {
        endpoint->toReceive = input.part();
        auto outcome = Q7::ReceivePath{Q7::BizHandler::instance(), *endpoint, inbox}.processReceived();
        while (outcome == Q7::ReceivePath::Outcome::backlog)
            outcome = Q7::ReceivePath{Q7::BizHandler::instance(), *endpoint, inbox}.takePackages();
        if (outcome == Q7::ReceivePath::Outcome::givenUp)
            break;
    }
    Q7::StreamManager::instance().clear();
    return 0;
}
