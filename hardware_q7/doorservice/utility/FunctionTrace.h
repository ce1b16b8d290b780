#pragma once

#include <string>

namespace Q7 {

// Marks the start and the end of a thread procedure in the run log.
class FunctionTrace {
public:
    explicit FunctionTrace(std::string name, int line = __builtin_LINE());
    ~FunctionTrace();
    FunctionTrace(const FunctionTrace&) = delete;
    FunctionTrace& operator=(const FunctionTrace&) = delete;

private:
    static constexpr const char* file = "doorservice/services";

    void log(const char* event) const;

    std::string name;
    int line;
};

} // namespace Q7
