// Child processes started with fork and exec, and reaped with wait4, which
// also tells their peak resident memory.
#include "harness/process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// How often a wait for the exit looks again.
static const std::chrono::microseconds exitPollInterval(200);

// The child's side: its output, folder and environment, then the program.
// Everything it needs is prepared before the fork.
static void RunInChild(const std::string& logPath, const std::string& folder,
                       const std::vector<std::string>& environment, char* const* argv)
{
    if (!logPath.empty()) {
        int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (log >= 0) {
            dup2(log, STDOUT_FILENO);
            dup2(log, STDERR_FILENO);
        }
    }
    int devNull = open("/dev/null", O_RDONLY);
    if (devNull >= 0) {
        dup2(devNull, STDIN_FILENO);
    }
    if (chdir(folder.c_str()) != 0) {
        _exit(126);
    }
    for (const std::string& setting : environment) {
        size_t equals = setting.find('=');
        if (equals != std::string::npos) {
            setenv(setting.substr(0, equals).c_str(), setting.c_str() + equals + 1, 1);
        }
    }
    execvp(argv[0], argv);
    _exit(127);
}

// Forks and runs the program in the child.
bool StartProgram(const std::vector<std::string>& arguments, const std::string& folder,
                  const std::vector<std::string>& environment, const std::string& logPath,
                  ProgramRun* run)
{
    run->pid = 0;
    run->exitStatus = -1;
    run->peakResidentKb = 0;
    run->heldThread = 0;
    run->logPath = logPath;
    if (arguments.empty()) {
        return false;
    }
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid < 0) {
        return false;
    }
    if (pid == 0) {
        RunInChild(logPath, folder, environment, argv.data());
    }
    run->pid = pid;
    return true;
}

// A held thread that has ended, the process around it gone, is the tracer's
// to reap; until it is, the process cannot be reaped either.
static void ReapHeldThread(ProgramRun* run)
{
    int status = 0;
    if (run->heldThread != 0 &&
        waitpid(run->heldThread, &status, __WALL | WNOHANG) == run->heldThread &&
        (WIFEXITED(status) || WIFSIGNALED(status))) {
        run->heldThread = 0;
    }
}

// Polls wait4 without blocking until the child is reaped or the time is up.
// The peak is the child's own or, if larger, that of a child of its own it
// waited for (the copy a fork makes counts as its own); the CPU time adds
// those children's to its own.
bool WaitForProgramExit(ProgramRun* run, int timeoutMs)
{
    if (run->pid == 0) {
        return true;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        ReapHeldThread(run);
        int status = 0;
        struct rusage usage = {};
        pid_t ended = wait4(run->pid, &status, WNOHANG, &usage);
        if (ended == run->pid) {
            run->pid = 0;
            run->exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            run->peakResidentKb = usage.ru_maxrss;
            run->cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
            return true;
        }
        if ((ended < 0 && errno != EINTR) || std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(exitPollInterval);
    }
}

bool SignalProgram(const ProgramRun& run, int signal)
{
    return run.pid != 0 && kill(run.pid, signal) == 0;
}

// When a thread started, in clock ticks since boot, from its stat line
// (field 22, counted after the command name, which may hold spaces); -1
// when unreadable.
static long long ThreadStartTime(pid_t pid, const char* tid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + tid + "/stat");
    std::string line;
    std::getline(in, line);
    size_t nameEnd = line.rfind(')');
    if (nameEnd == std::string::npos) {
        return -1;
    }
    std::istringstream fields(line.substr(nameEnd + 1));
    std::string field;
    for (int number = 3; number <= 22 && fields >> field; ++number) {
        if (number == 22) {
            return std::atoll(field.c_str());
        }
    }
    return -1;
}

// The latest start wins; of threads started in the same tick, the higher id.
bool HoldNewestThread(ProgramRun* run)
{
    if (run->pid == 0 || run->heldThread != 0) {
        return false;
    }
    DIR* tasks = opendir(("/proc/" + std::to_string(run->pid) + "/task").c_str());
    if (!tasks) {
        return false;
    }
    pid_t newest = 0;
    long long newestStart = -1;
    while (struct dirent* entry = readdir(tasks)) {
        pid_t tid = pid_t(std::atoi(entry->d_name));
        if (tid <= 0 || tid == run->pid) {
            continue;
        }
        long long start = ThreadStartTime(run->pid, entry->d_name);
        if (start > newestStart || (start == newestStart && tid > newest)) {
            newest = tid;
            newestStart = start;
        }
    }
    closedir(tasks);
    if (newest == 0 || ptrace(PTRACE_SEIZE, newest, nullptr, nullptr) != 0) {
        return false;
    }
    if (ptrace(PTRACE_INTERRUPT, newest, nullptr, nullptr) != 0) {
        ptrace(PTRACE_DETACH, newest, nullptr, nullptr);
        return false;
    }
    run->heldThread = newest;
    // The stop is reported once the thread has stopped.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        pid_t got = waitpid(newest, &status, __WALL | WNOHANG);
        if (got == newest && WIFSTOPPED(status)) {
            return true;
        }
        if (got == newest || got < 0) {
            run->heldThread = 0;  // it ended on its own
            return false;
        }
        std::this_thread::sleep_for(exitPollInterval);
    }
    return false;
}

// SIGKILL, so that nothing the program does can keep it alive.
void KillProgram(ProgramRun* run)
{
    if (run->pid == 0) {
        return;
    }
    kill(run->pid, SIGKILL);
    // Not a blocking waitpid: a held thread has to be reaped first.
    WaitForProgramExit(run, 30000);
    run->pid = 0;
    run->exitStatus = -1;
}

// The whole log file as text; empty when there is none.
std::string ReadProgramLog(const ProgramRun& run)
{
    if (run.logPath.empty()) {
        return "";
    }
    std::ifstream in(run.logPath);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
