#include "hardware_q7/doorservice/InjectionWatch.h"

#include <array>
#include <cstring>
#include <string_view>

#include <sys/inotify.h>
#include <unistd.h>

namespace Q7 {
namespace {

// On the event loop's thread, as the flag below; negative while nothing watches.
int watched = -1;
bool mayBeThere = true;

bool isInjectionFile(std::string_view name) {
    return name == "socket-msg.txt" || name == "socket-msg.bin";
}

// Takes the reports that the system has queued since the last look.
void readReports() {
    alignas(inotify_event) std::array<char, 4096> events{};
    for (ssize_t size = 0; (size = ::read(watched, events.data(), events.size())) > 0;) {
        for (std::size_t at = 0; at < static_cast<std::size_t>(size);) {
            inotify_event event{};
            std::memcpy(&event, events.data() + at, sizeof event);
            const std::string_view name{events.data() + at + sizeof event, event.len};
            if ((event.mask & IN_Q_OVERFLOW) != 0 || isInjectionFile(name.substr(0, name.find('\0'))))
                mayBeThere = true;
            at += sizeof event + event.len;
        }
    }
}

} // namespace

InjectionWatch::InjectionWatch() : notifications{::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)} {
    if (notifications.isOpen() && ::inotify_add_watch(notifications.get(), ".", IN_CREATE | IN_MOVED_TO) >= 0)
        watched = notifications.get();
    mayBeThere = true; // whatever is there already
}

InjectionWatch::~InjectionWatch() {
    watched = -1;
    mayBeThere = true;
}

bool InjectionWatch::mayHaveFiles() {
    if (watched < 0)
        return true;
    readReports();
    return mayBeThere;
}

void InjectionWatch::filesAreAbsent() {
    mayBeThere = watched < 0;
}

} // namespace Q7
