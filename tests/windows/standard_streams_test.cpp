// orvessa.exe started from a console with only one of its standard streams
// redirected, as "orvessa.exe --help > help.txt" or "2> log.txt" does: the
// redirected stream gets what is written to it, and the borrowed console
// stands in for the other only. The test holds a console of its own for the
// program to borrow, as a Command Prompt would.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

struct RedirectedStream {
    const char* name;
    bool output;          // standard output redirected (else standard error)
    const wchar_t* arguments;
    const char* expected;  // what the redirected file must come to hold
};

const RedirectedStream REDIRECTED_STREAMS[] = {
    {"standard output alone", true, L" --help", "usage: orvessa [--help | --version]"},
    // The ignored arguments' line comes before the window, which is not
    // waited for: the run is ended once the line is there.
    {"standard error alone", false, L" --fullscreen", "orvessa: ignoring the argument '--fullscreen'"},
};

// The program built beside the test; a path of the build machine's Linux
// side (under Wine) is on its Z: drive.
std::wstring ProgramPath()
{
    std::string path = ORVESSA_EXE;
    if (!path.empty() && path[0] == '/') {
        path = "Z:" + path;
    }
    return std::wstring(path.begin(), path.end());
}

std::string FileText(const std::wstring& path)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    std::string text;
    if (file == INVALID_HANDLE_VALUE) {
        return text;
    }
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        text.append(buffer, got);
    }
    CloseHandle(file);
    return text;
}

TEST(StandardStreamsTest, OnlyTheStreamThatLeadsNowhereIsGivenTheConsole)
{
    // A console of the test's own for the program to attach to. Under Wine a
    // test started with its output in a pipe has none that can be lent, and
    // one cannot be made until the process has let go of that.
    FreeConsole();
    ASSERT_TRUE(AllocConsole());
    wchar_t folder[MAX_PATH];
    ASSERT_NE(GetTempPathW(MAX_PATH, folder), 0u);
    for (const RedirectedStream& stream : REDIRECTED_STREAMS) {
        SCOPED_TRACE(stream.name);
        std::wstring path = std::wstring(folder) + L"orvessa-streams-" + std::to_wstring(GetCurrentProcessId()) +
                            L".txt";
        SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  &inherited, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        // The other stream is given no handle at all, as a console gives a
        // program of the Windows subsystem.
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = stream.output ? file : nullptr;
        startup.hStdError = stream.output ? nullptr : file;
        std::wstring commandLine = L"\"" + ProgramPath() + L"\"" + stream.arguments;
        PROCESS_INFORMATION process = {};
        // Without the console, as Windows starts a program of its subsystem
        // (Wine would otherwise hand it over): the program must borrow it.
        ASSERT_TRUE(CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, TRUE, DETACHED_PROCESS, nullptr,
                                   folder, &startup, &process));
        CloseHandle(file);
        std::string text;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            text = FileText(path);
            if (text.find(stream.expected) != std::string::npos) {
                break;
            }
            if (WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0 && FileText(path) == text) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        TerminateProcess(process.hProcess, 0);
        WaitForSingleObject(process.hProcess, 10000);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        DeleteFileW(path.c_str());
        EXPECT_NE(text.find(stream.expected), std::string::npos) << "the redirected file holds: '" << text << "'";
    }
}

}  // namespace
