#pragma once

#include <string_view>

namespace host {

enum class BoxType { notice = 0, yesNoCancel = 3, yesNo = 4 };
enum class BoxAnswer { ok = 1, cancel = 2, yes = 6, no = 7 };

// A notice goes to standard error and never blocks. A question is asked on the terminal, one at a time; without
// a terminal the answer is no. `setAssumeYes` answers a yes/no question, never one that also offers to cancel.
BoxAnswer AllMessageBox(std::string_view text, BoxType type);

// A notice that would close itself after that long; here it is a notice like any other.
void msgBoxAutoClose(std::string_view text, int milliseconds);

void setNoticesShown(bool shown);

// Answers every yes/no question with yes instead of asking.
void setAssumeYes(bool assume);

// Whether the last question was answered with no. The driver reports that as any other failure.
bool wasLastQuestionDeclined();

} // namespace host
