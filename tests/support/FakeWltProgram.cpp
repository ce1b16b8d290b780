// A stand-in for the vendor's photo decoder program, in our own photo format. Run in a folder with the one
// argument, it writes its process id to dewlt.pid and a bitmap beside every photo (".wlt") written there. It ends
// when its parent does, and after a minute in any case.
#include "tests/support/FakeWlt.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

void writeWhole(const std::string& path, const std::string& content) {
    const std::string part = path + ".part";
    std::ofstream{part, std::ios::binary} << content;
    fs::rename(part, path);
}

struct Pending {
    std::string path;
    std::string bitmap;
    Clock::time_point due;
};

std::vector<Pending> pending;

void decode(const std::string& wltPath) {
    const std::string photo = test::fakeWlt::readAll(wltPath);
    const auto bitmap = test::fakeWlt::bitmapOf(photo);
    if (!bitmap)
        return;
    const std::string bitmapPath = test::fakeWlt::bitmapPathOf(wltPath);
    if (photo[3] == test::fakeWlt::late)
        pending.push_back({bitmapPath, *bitmap, Clock::now() + test::fakeWlt::lateBy});
    else
        writeWhole(bitmapPath, *bitmap);
}

void writeDue() {
    for (auto item = pending.begin(); item != pending.end();) {
        if (Clock::now() < item->due) {
            ++item;
            continue;
        }
        writeWhole(item->path, item->bitmap);
        item = pending.erase(item);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 || std::string_view{argv[1]} != "4826153907")
        return 2;
    const pid_t parent = ::getppid();
    const int watch = ::inotify_init1(IN_CLOEXEC);
    if (watch < 0 || ::inotify_add_watch(watch, ".", IN_CLOSE_WRITE) < 0)
        return 1;
    writeWhole("dewlt.pid", std::to_string(::getpid()));
    for (const auto& entry : fs::directory_iterator{"."}) {
        if (entry.path().extension() == ".wlt" && !fs::exists(fs::path{entry.path()}.replace_extension(".bmp")))
            decode(entry.path().filename().string());
    }

    const auto end = Clock::now() + std::chrono::minutes{1};
    while (Clock::now() < end && ::getppid() == parent) {
        pollfd ready{watch, POLLIN, 0};
        if (::poll(&ready, 1, 20) > 0) {
            alignas(inotify_event) std::array<char, 4096> events{};
            const ssize_t size = ::read(watch, events.data(), events.size());
            for (ssize_t at = 0; at < size;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events.data() + at);
                const std::string name = event->len > 0 ? event->name : "";
                if (name.ends_with(".wlt"))
                    decode(name);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        writeDue();
    }
    return 0;
}
