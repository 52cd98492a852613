// Test versions of MessageBoxA and InjectedFailure, linked instead of
// the backend's message_box.cpp and seams/no_faults.cpp.
#include "tests/support/seams/test_seams.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>

#include "platform/win32.h"
#include "seams/faults.h"

static struct {
    std::mutex lock;
    std::vector<RecordedMessageBox> boxes;
    std::deque<int> answers;
    std::map<std::string, int> failures;
} seams;

const std::vector<RecordedMessageBox>& RecordedMessageBoxes()
{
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
    return (type & MB_TYPEMASK) == MB_YESNO ? IDNO : IDOK;
}

// Ends the test program at a name the product does not know: a failure
// asked under a misspelt name would otherwise never happen, and the test
// asking for it would pass without testing anything.
static void RequireKnownOperation(const char* operation)
{
    for (const char* known : INJECTABLE_OPERATIONS) {
        if (strcmp(known, operation) == 0) {
            return;
        }
    }
    fprintf(stderr, "test seam: \"%s\" is not in INJECTABLE_OPERATIONS (seams/faults.h)\n",
            operation);
    abort();
}

void FailNextCall(const char* operation)
{
    RequireKnownOperation(operation);
    std::lock_guard<std::mutex> hold(seams.lock);
    seams.failures[operation] += 1;
}

void ClearInjectedFailures()
{
    std::lock_guard<std::mutex> hold(seams.lock);
    seams.failures.clear();
}

bool InjectedFailure(const char* operation)
{
    RequireKnownOperation(operation);
    std::lock_guard<std::mutex> hold(seams.lock);
    auto found = seams.failures.find(operation);
    if (found == seams.failures.end() || found->second == 0) {
        return false;
    }
    found->second -= 1;
    return true;
}
