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

BoxAnswer askOnTerminal(std::string_view question, BoxType type) {
    const bool offersCancel = type == BoxType::yesNoCancel;
    const std::lock_guard guard{terminalLock};
    const std::string line =
        platform::askOnTerminal(std::string{question} + (offersCancel ? " [y/N/c] " : " [y/N] ")).value_or("");
    const std::string answer = platform::toLowerAscii(platform::trimText(line));
    if (answer == "y" || answer == "yes")
        return BoxAnswer::yes;
    return offersCancel && (answer == "c" || answer == "cancel") ? BoxAnswer::cancel : BoxAnswer::no;
}

} // namespace

BoxAnswer AllMessageBox(std::string_view text, BoxType type) {
    if (type == BoxType::notice) {
        if (noticesShown)
            platform::writeError(std::string{text} + '\n');
        return BoxAnswer::ok;
    }
    const BoxAnswer answer = assumeYes && type == BoxType::yesNo ? BoxAnswer::yes : askOnTerminal(text, type);
    lastQuestionDeclined = answer != BoxAnswer::yes;
    return answer;
}

void msgBoxAutoClose(std::string_view text, int /*milliseconds*/) {
    AllMessageBox(text, BoxType::notice);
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
