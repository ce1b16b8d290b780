#pragma once

#include <memory>
#include <string>
#include <vector>

namespace platform {

// A program that this process has started. The destructor ends and reaps it; until then its process id stays its
// own, so `kill` never hits a stranger.
class Child {
public:
    // `words` are the program, which is looked up on PATH, and its arguments, in UTF-8. No shell is involved. The
    // child has /dev/null for its standard streams, no other descriptor, and no signal blocked or ignored.
    // Null when it cannot be started.
    static std::unique_ptr<Child> start(std::vector<std::string> words);

    // Leaves the program running. A thread of this library reaps it once it ends, so the caller may be unloaded.
    static void release(std::unique_ptr<Child> child);

    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    enum class End { succeeded, failed, killed };

    // Another thread may call `kill` meanwhile.
    End wait() const;
    void kill() const;

private:
    explicit Child(int processId) : processId{processId} {}

    const int processId;
    bool isOwned = true;
};

} // namespace platform
