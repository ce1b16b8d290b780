#include "hardware_q7/doorservice/InjectionWatch.h"

#include "hardware_q7/doorservice/EventLoop.h"

#include <array>
#include <cstring>
#include <string_view>

#include <sys/inotify.h>

namespace Q7 {
namespace {

bool isWatched = false; // on the event loop's thread, as the flag below
bool mayBeThere = true;

bool isInjectionFile(std::string_view name) {
    return name == "socket-msg.txt" || name == "socket-msg.bin";
}

} // namespace

InjectionWatch::InjectionWatch(EventLoop& loop) : notifications{::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)} {
    isWatching = notifications.isOpen() &&
                 ::inotify_add_watch(notifications.get(), ".", IN_CREATE | IN_MOVED_TO | IN_Q_OVERFLOW) >= 0 &&
                 loop.watch(*this, READ_MASK);
    isWatched = isWatching;
    mayBeThere = true; // whatever is there already
}

InjectionWatch::~InjectionWatch() {
    if (isWatching)
        reactor()->remove_handler(this, READ_MASK | DONT_CALL);
    isWatched = false;
    mayBeThere = true;
}

bool InjectionWatch::mayHaveFiles() {
    return !isWatched || mayBeThere;
}

void InjectionWatch::filesAreAbsent() {
    mayBeThere = !isWatched;
}

ACE_HANDLE InjectionWatch::get_handle() const {
    return notifications.get();
}

int InjectionWatch::handle_input(ACE_HANDLE /*handle*/) {
    alignas(inotify_event) std::array<char, 4096> events{};
    for (ssize_t size = 0; (size = ::read(notifications.get(), events.data(), events.size())) > 0;) {
        for (std::size_t at = 0; at < static_cast<std::size_t>(size);) {
            inotify_event event{};
            std::memcpy(&event, events.data() + at, sizeof event);
            const std::string_view name{events.data() + at + sizeof event, event.len};
            if ((event.mask & IN_Q_OVERFLOW) != 0 || isInjectionFile(name.substr(0, name.find('\0'))))
                mayBeThere = true;
            at += sizeof event + event.len;
        }
    }
    return 0;
}

} // namespace Q7
