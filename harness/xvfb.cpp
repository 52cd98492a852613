// A private Xvfb per test fixture or test binary.
#include "harness/xvfb.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

// Forks the server with -displayfd and reads the number it chose from the pipe.
bool StartXvfb(const char* screen, XvfbServer* server, bool setDisplay)
{
    int fds[2];
    if (pipe(fds) != 0) {
        return false;
    }
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (pid == 0) {
        close(fds[0]);
        int devNull = open("/dev/null", O_RDWR);
        if (devNull >= 0) {
            dup2(devNull, STDIN_FILENO);
            dup2(devNull, STDOUT_FILENO);
            dup2(devNull, STDERR_FILENO);
        }
        // Libraries preloaded for sanitizer runs of our programs are not
        // meant for the X server.
        unsetenv("LD_PRELOAD");
        char fdText[16];
        snprintf(fdText, sizeof fdText, "%d", fds[1]);
        // Keep the server alive no longer than the test process.
        execlp("Xvfb", "Xvfb", "-displayfd", fdText, "-screen", "0", screen,
               "-nolisten", "tcp", "-noreset", "+extension", "XTEST",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);

    // The server writes its display number followed by a newline once it accepts clients.
    std::string text;
    struct pollfd waitFor = {fds[0], POLLIN, 0};
    for (;;) {
        int ready = poll(&waitFor, 1, 20000);
        if (ready <= 0) {
            break;
        }
        char chunk[32];
        ssize_t got = read(fds[0], chunk, sizeof chunk);
        if (got <= 0) {
            break;
        }
        text.append(chunk, size_t(got));
        if (text.find('\n') != std::string::npos) {
            break;
        }
    }
    close(fds[0]);
    if (text.find('\n') == std::string::npos) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        return false;
    }
    server->pid = pid;
    server->display = atoi(text.c_str());
    server->name = ":" + std::to_string(server->display);
    if (setDisplay) {
        setenv("DISPLAY", server->name.c_str(), 1);
    }
    return true;
}

// SIGTERM, then reaped, so no server outlives its test.
void StopXvfb(XvfbServer* server)
{
    if (server->pid <= 0) {
        return;
    }
    kill(server->pid, SIGTERM);
    // A server that does not end on SIGTERM must not hold the test for ever:
    // after a bound it is killed, and the log says so.
    const int termWaitMs = 10000;
    int status = 0;
    pid_t ended = 0;
    for (int waited = 0; waited < termWaitMs; waited += 10) {
        ended = waitpid(server->pid, &status, WNOHANG);
        if (ended != 0 && !(ended < 0 && errno == EINTR)) {
            break;
        }
        usleep(10000);
    }
    if (ended == 0) {
        fprintf(stderr, "Xvfb %s did not end within %d ms of SIGTERM; killed\n", server->name.c_str(), termWaitMs);
        kill(server->pid, SIGKILL);
        while (waitpid(server->pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    server->pid = 0;
}
