// The tests' side of the platform layer's link-time seams: message boxes are
// recorded and answered from a script instead of shown; any named operation
// can be made to fail once.
#pragma once

#include <string>
#include <vector>

struct RecordedMessageBox {
    std::string text;
    std::string caption;
    unsigned int type;
};

// Every MessageBoxA call since the last reset, in order.
const std::vector<RecordedMessageBox>& RecordedMessageBoxes();
void ResetMessageBoxes();
// Answers for the next MessageBoxA calls, in order (IDOK, IDYES, IDNO).
// With no scripted answer left, a box answers IDOK (or IDNO for MB_YESNO).
void ScriptMessageBoxAnswers(const std::vector<int>& answers);

// The next call of the named operation fails (once per FailNextCall).
void FailNextCall(const char* operation);
void ClearInjectedFailures();
