#pragma once

#include <string_view>

namespace host {

enum class BoxType { notice = 0, yesNo = 4 };
enum class BoxAnswer { ok = 1, yes = 6, no = 7 };

// A notice goes to standard error and never blocks. A question is asked on the terminal, one at a time; without
// a terminal the answer is no.
BoxAnswer AllMessageBox(std::string_view text, BoxType type);

void setNoticesShown(bool shown);

// Answers every yes/no question with yes instead of asking.
void setAssumeYes(bool assume);

// Whether the last question was answered with no. The driver reports that as any other failure.
bool wasLastQuestionDeclined();

} // namespace host
