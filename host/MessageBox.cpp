#include "host/MessageBox.h"

#include "platform/Console.h"
#include "platform/Text.h"

#include <atomic>
#include <mutex>

namespace host {
namespace {

std::atomic<bool> noticesShown = true;
std::atomic<bool> assumeYes = false;
std::atomic<bool> lastQuestionDeclined = false;
std::mutex terminalLock;

bool userSaysYes(std::string_view question) {
    const std::lock_guard guard{terminalLock};
    const std::string line = platform::askOnTerminal(std::string{question} + " [y/N] ").value_or("");
    const std::string answer = platform::toLowerAscii(platform::trimText(line));
    return answer == "y" || answer == "yes";
}

} // namespace

BoxAnswer AllMessageBox(std::string_view text, BoxType type) {
    if (type == BoxType::notice) {
        if (noticesShown)
            platform::writeError(std::string{text} + '\n');
        return BoxAnswer::ok;
    }
    const bool isYes = assumeYes || userSaysYes(text);
    lastQuestionDeclined = !isYes;
    return isYes ? BoxAnswer::yes : BoxAnswer::no;
}

void setNoticesShown(bool shown) {
    noticesShown = shown;
}

void setAssumeYes(bool assume) {
    assumeYes = assume;
}

bool wasLastQuestionDeclined() {
    return lastQuestionDeclined;
}

} // namespace host
