// Child processes started with fork and exec, and reaped with waitpid.
#include "harness/process.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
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

// Polls waitpid without blocking until the child is reaped or the time is up.
bool WaitForProgramExit(ProgramRun* run, int timeoutMs)
{
    if (run->pid == 0) {
        return true;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        pid_t ended = waitpid(run->pid, &status, WNOHANG);
        if (ended == run->pid) {
            run->pid = 0;
            run->exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return true;
        }
        if (ended < 0 || std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(exitPollInterval);
    }
}

// SIGKILL, so that nothing the program does can keep it alive.
void KillProgram(ProgramRun* run)
{
    if (run->pid == 0) {
        return;
    }
    kill(run->pid, SIGKILL);
    waitpid(run->pid, nullptr, 0);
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
