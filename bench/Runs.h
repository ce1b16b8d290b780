#pragma once

#include <cstdint>
#include <string>

// The measurements of the benchmark's load program. Each prints its figures as key=value lines and returns the
// exit status: 0 when every swipe was answered (every record confirmed), 1 when some were not.
namespace bench {

struct LatencyRun {
    std::uint16_t port = 0;
    int warmUp = 50;
    int swipes = 2000;
    int seconds = 0;                 // when not 0, swipes for so long in place of a count
    std::uint32_t entries = 100'000; // the cards are drawn from the first so many white-list entries
    int registrants = 0;             // further controllers that check in first, and stay registered
    std::string controllersIni;      // where the registrants are written as the host's controllers, if given
    std::string appendTo;            // a list file that gets one more entry every `appendEveryMs` meanwhile
    int appendEveryMs = 500;
};
int runLatency(const LatencyRun& run);

struct RateRun {
    std::uint16_t port = 0;
    int controllers = 64;
    int swipesEach = 500;
    std::uint32_t entries = 100'000;
};
int runRate(const RateRun& run);

// Controllers that report stored records, each once its last one is confirmed.
struct RecordRun {
    std::uint16_t port = 0;
    int controllers = 64;
    int recordsEach = 100;
};
int runRecords(const RecordRun& run);

struct TcpRun {
    std::uint16_t port = 0;
    int controllers = 1000;
    int seconds = 20; // for the connections, and again for the answers
};
int runTcp(const TcpRun& run);

} // namespace bench
