// The benchmark's controllers: they swipe at a door service, or at the bare responder, on 127.0.0.1 and print what
// they measured as key=value lines.

#include "bench/Runs.h"
#include "bench/Sockets.h"

#include <CLI/CLI.hpp>

#include <cstdio>

int main(int argc, char** argv) {
    CLI::App app{"Swipes at a door service on 127.0.0.1 and measures its answers"};
    app.require_subcommand(1);

    app.add_subcommand("free-port", "Prints a port of 127.0.0.1 that is free for UDP and TCP")->callback([] {
        std::printf("%u\n", bench::freePort());
    });

    bench::LatencyRun latency;
    CLI::App* latencyCommand = app.add_subcommand("latency", "One controller swipes, each time once answered");
    latencyCommand->add_option("--port", latency.port)->required();
    latencyCommand->add_option("--swipes", latency.swipes, "Swipes measured");
    latencyCommand->add_option("--seconds", latency.seconds, "Swipe for so long instead");
    latencyCommand->add_option("--warm-up", latency.warmUp, "Swipes first, not measured");
    latencyCommand->add_option("--entries", latency.entries, "Cards are drawn from so many white-list entries");
    latencyCommand->add_option("--registrants", latency.registrants, "UDP controllers that check in first");
    latencyCommand->add_option("--controllers-ini", latency.controllersIni, "Where to write them for the host");
    latencyCommand->add_option("--append-to", latency.appendTo, "A list file to add an entry to, meanwhile");
    latencyCommand->add_option("--append-every-ms", latency.appendEveryMs);

    bench::RateRun rate;
    CLI::App* rateCommand = app.add_subcommand("rate", "Many controllers swipe, each once its last is answered");
    rateCommand->add_option("--port", rate.port)->required();
    rateCommand->add_option("--controllers", rate.controllers);
    rateCommand->add_option("--swipes-each", rate.swipesEach);
    rateCommand->add_option("--entries", rate.entries);

    bench::RecordRun records;
    CLI::App* recordsCommand =
        app.add_subcommand("records", "Many controllers report stored records, each once its last is confirmed");
    recordsCommand->add_option("--port", records.port)->required();
    recordsCommand->add_option("--controllers", records.controllers);
    recordsCommand->add_option("--records-each", records.recordsEach);

    bench::TcpRun tcp;
    CLI::App* tcpCommand = app.add_subcommand("tcp", "Many controllers connect by TCP at once, then each swipes");
    tcpCommand->add_option("--port", tcp.port)->required();
    tcpCommand->add_option("--controllers", tcp.controllers);
    tcpCommand->add_option("--seconds", tcp.seconds, "Patience for the connections, and for the answers");

    CLI11_PARSE(app, argc, argv);
    try {
        if (latencyCommand->parsed())
            return bench::runLatency(latency);
        if (rateCommand->parsed())
            return bench::runRate(rate);
        if (recordsCommand->parsed())
            return bench::runRecords(records);
        if (tcpCommand->parsed())
            return bench::runTcp(tcp);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
