#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace host {

// What the host knows of one controller.
struct DRController {
    std::string board;
    std::string address; // a.b.c.d:port
    std::string name;
    std::string deviceType;
    std::vector<int> readerDoors; // for each reader, from reader 0 on, its door
    std::string readerInfo;       // for each reader the byte that the controller last reported, ";" between them
    std::string number;           // the board text
    std::string globalId;         // may be empty
    bool reachable = true;
    std::map<std::string, std::string> attributes; // "rightMode", "finger"

    bool isDevReachable() const { return reachable; }

    // -1 for a reader that has no door.
    int getDoorByReader(int reader) const {
        return reader >= 0 && std::cmp_less(reader, readerDoors.size()) ? readerDoors[static_cast<std::size_t>(reader)]
                                                                        : -1;
    }
};

} // namespace host
