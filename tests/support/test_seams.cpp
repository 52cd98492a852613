// Test versions of MessageBoxA and InjectedFailure, linked instead of
// platform/message_box.cpp and platform/faults_none.cpp.
#include "tests/support/test_seams.h"

#include <deque>
#include <map>
#include <mutex>

#include "platform/seams.h"
#include "platform/win32.h"

// Tests queue message box answers and failure counts here, and the calls under test use them up.
// Answers go in order, failures by operation name. Both are process-wide and last until consumed
// or cleared.
static struct {
    std::mutex lock;
    std::vector<RecordedMessageBox> boxes;
    std::deque<int> answers;
    std::map<std::string, int> failures;
} seams;

const std::vector<RecordedMessageBox>& RecordedMessageBoxes()
{
    // This is the live list: later boxes are added to it and a reset empties it.
    return seams.boxes;
}

void ResetMessageBoxes()
{
    std::lock_guard<std::mutex> hold(seams.lock);
    seams.boxes.clear();
    seams.answers.clear();
}

void ScriptMessageBoxAnswers(const std::vector<int>& answers)
{
    std::lock_guard<std::mutex> hold(seams.lock);
    seams.answers.assign(answers.begin(), answers.end());
}

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type)
{
    std::lock_guard<std::mutex> hold(seams.lock);
    seams.boxes.push_back({text ? text : "", caption ? caption : "", type});
    if (!seams.answers.empty()) {
        int answer = seams.answers.front();
        seams.answers.pop_front();
        return answer;
    }
    // The mask drops icon and default-button flags, so MB_YESNO | MB_ICONQUESTION still gets IDNO.
    return (type & MB_TYPEMASK) == MB_YESNO ? IDNO : IDOK;
}

void FailNextCall(const char* operation)
{
    std::lock_guard<std::mutex> hold(seams.lock);
    // A new name starts at 0, so two requests make the next two calls fail.
    seams.failures[operation] += 1;
}

void ClearInjectedFailures()
{
    std::lock_guard<std::mutex> hold(seams.lock);
    seams.failures.clear();
}

bool InjectedFailure(const char* operation)
{
    std::lock_guard<std::mutex> hold(seams.lock);
    auto found = seams.failures.find(operation);
    // A used-up name stays in the map at 0, which must count as absent.
    if (found == seams.failures.end() || found->second == 0) {
        return false;
    }
    found->second -= 1;
    return true;
}
