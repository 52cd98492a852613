// A private Xvfb per test fixture or test binary, started through the
// harness's one process start with its output kept in a log of its own.
#include "harness/xvfb.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "harness/process.h"

// A server accepts clients well within this on a loaded machine.
static const int READY_WAIT_MS = 20000;
// A server that does not end on SIGTERM must not hold the test for ever.
static const int TERM_WAIT_MS = 10000;
// How much of the log's end a failure quotes.
static const size_t FAILURE_TAIL_BYTES = 600;

// The run of the server, for the process helpers.
static ProgramRun RunOf(const XvfbServer& server)
{
    ProgramRun run = {};
    run.pid = server.pid;
    run.exitStatus = -1;
    run.logPath = server.logPath;
    return run;
}

// The last few lines of what the server wrote.
static std::string TailOfLog(const ProgramRun& run)
{
    std::string text = ReadProgramLog(run);
    if (text.size() > FAILURE_TAIL_BYTES) {
        size_t cut = text.find('\n', text.size() - FAILURE_TAIL_BYTES);
        text = text.substr(cut == std::string::npos ? text.size() - FAILURE_TAIL_BYTES : cut + 1);
    }
    return text;
}

// Gives up on a start: the server ended (or killed), the cause with its
// log's end kept, the log removed.
static bool FailStart(XvfbServer* server, ProgramRun* run, const std::string& cause)
{
    if (run->pid != 0 && !WaitForProgramExit(run, 0)) {
        KillProgram(run);
    }
    server->failure = cause;
    if (run->exitStatus >= 0) {
        server->failure += " (exit status " + std::to_string(run->exitStatus) + ")";
    }
    std::string tail = TailOfLog(*run);
    if (!tail.empty()) {
        server->failure += "; its output ended:\n" + tail;
    }
    unlink(server->logPath.c_str());
    server->pid = 0;
    return false;
}

// Reads from the pipe until a whole line has come, the writer closed it, or
// the time is up; the text read.
static std::string ReadDisplayLine(int fd)
{
    std::string text;
    struct pollfd waitFor = {fd, POLLIN, 0};
    while (text.find('\n') == std::string::npos && poll(&waitFor, 1, READY_WAIT_MS) > 0) {
        char chunk[32];
        ssize_t got = read(fd, chunk, sizeof chunk);
        if (got <= 0) {
            break;
        }
        text.append(chunk, size_t(got));
    }
    return text;
}

// The server writes its display number and a newline to -displayfd once it
// accepts clients; the pipe's write end is the one descriptor it inherits
// for that.
bool StartXvfb(const char* screen, XvfbServer* server, bool setDisplay)
{
    server->pid = 0;
    server->display = -1;
    server->name.clear();
    server->failure.clear();
    char logPath[] = "/tmp/orvessa-xvfb-XXXXXX";
    int logFd = mkstemp(logPath);
    if (logFd < 0) {
        server->failure = "no log file for Xvfb in /tmp";
        return false;
    }
    close(logFd);
    server->logPath = logPath;
    ProgramRun run = {};
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0 || fcntl(fds[1], F_SETFD, 0) != 0) {
        return FailStart(server, &run, "no pipe for Xvfb's display number");
    }
    // Libraries preloaded for sanitizer runs of our programs are not meant
    // for the X server. -noreset keeps it up when its last client leaves.
    bool started = StartProgram({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen,
                                 "-nolisten", "tcp", "-noreset", "+extension", "XTEST"},
                                "/", {"LD_PRELOAD="}, server->logPath, &run);
    close(fds[1]);
    std::string text = started ? ReadDisplayLine(fds[0]) : "";
    close(fds[0]);
    if (!started) {
        return FailStart(server, &run, "Xvfb could not be started (fork failed)");
    }
    if (text.find('\n') == std::string::npos) {
        bool ended = WaitForProgramExit(&run, 1000);
        return FailStart(server, &run,
                         ended ? (run.exitStatus == 127 ? "Xvfb could not be run: is it installed?"
                                                        : "Xvfb ended before it took clients")
                               : "Xvfb took no clients within " + std::to_string(READY_WAIT_MS) + " ms");
    }
    server->pid = run.pid;
    server->display = atoi(text.c_str());
    server->name = ":" + std::to_string(server->display);
    if (setDisplay) {
        setenv("DISPLAY", server->name.c_str(), 1);
    }
    return true;
}

// SIGTERM, then reaped, so no server outlives its test; after a bound it
// is killed, and the log says so.
void StopXvfb(XvfbServer* server)
{
    if (server->pid <= 0) {
        return;
    }
    ProgramRun run = RunOf(*server);
    SignalProgram(run, SIGTERM);
    if (!WaitForProgramExit(&run, TERM_WAIT_MS)) {
        fprintf(stderr, "Xvfb %s did not end within %d ms of SIGTERM; killed\n", server->name.c_str(), TERM_WAIT_MS);
        KillProgram(&run);
    }
    unlink(server->logPath.c_str());
    server->pid = 0;
}
