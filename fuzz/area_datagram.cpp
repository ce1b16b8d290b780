// Datagrams that the controllers of an area, and the tools that reach it, send to the area server: anti-passback
// queries and the commands that it answers as a controller would. One input is a run of datagrams, each seeing
// the state that the ones before it left.
#include "fuzz/Input.h"
#include "fuzz/Site.h"
#include "hardware_q7/doorservice/services/area/AreaServer.h"

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    static const fuzz::Site site;
    site.write("config.ini", "[common]\nenable-area-server=1\nreduce-in=1\nreduce-out=1\nright-mode=2\n");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Q7::AreaState::clear();
    Q7::AreaServer server{[] { return std::vector<std::string>{"127.0.0.1", "10.0.0.2"}; }};
    for (fuzz::Input input{{data, size}}; !input.empty();)
        server.handle(input.part());
    return 0;
}
