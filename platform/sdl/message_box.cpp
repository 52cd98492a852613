// MessageBoxA over SDL's message box, with standard error as the fallback
// when no box can be shown (no display, no fonts), and SIGINT or SIGTERM
// while a box is up taken as its close button.
#include <SDL.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/sdl/sdl_video.h"
#include "platform/win32.h"

namespace {

// What a box's watch needs to put back once the box is gone.
struct BoxWatch {
    int wakeRead;
    int wakeWrite;
    struct sigaction previous[2];
    bool installed[2];
    sigset_t previousMask;
    std::thread watcher;
    std::mutex lock;
    std::condition_variable started;
    bool watching;  // the watcher is past its start, guarded by lock
};

const int CLOSING_SIGNALS[2] = {SIGINT, SIGTERM};
// How often the watcher looks again for the box's process once a signal came.
const int CLOSE_RETRY_MS = 10;

}  // namespace

// The handler runs on whichever thread the signal reaches, not the one that
// shows the box, so these are atomics (lock-free, so safe in a handler)
// rather than sig_atomic_t, which holds only within one thread.
static_assert(ATOMIC_INT_LOCK_FREE == 2, "the signal handler needs lock-free atomics");
// Set for good by the first closing signal during a box: that box and every
// later one take their close answer at once.
static std::atomic<int> closedBySignal(0);
// The signal that closed a box, to be passed on to the handler it replaced.
static std::atomic<int> closingSignal(0);
// The pipe the handler wakes the watcher through; -1 while no box is up.
static std::atomic<int> boxWakeFd(-1);

// The handler while a box is up: only flags and a byte down the pipe.
static void CloseBoxOnSignal(int signal)
{
    int savedErrno = errno;
    closedBySignal = 1;
    closingSignal = signal;
    int wake = boxWakeFd;
    if (wake >= 0) {
        char byte = 's';
        ssize_t written = write(wake, &byte, 1);
        (void)written;
    }
    errno = savedErrno;
}

// The parent process id in a /proc/<pid>/stat line, read after the command
// name, which may itself hold spaces and brackets; 0 when unreadable.
static pid_t ParentOfProcess(const char* pidText)
{
    char path[64];
    snprintf(path, sizeof path, "/proc/%s/stat", pidText);
    FILE* stat = fopen(path, "r");
    if (!stat) {
        return 0;
    }
    char line[512];
    size_t got = fread(line, 1, sizeof line - 1, stat);
    fclose(stat);
    line[got] = '\0';
    const char* nameEnd = strrchr(line, ')');
    int parent = 0;
    if (!nameEnd || sscanf(nameEnd + 1, " %*c %d", &parent) != 1) {
        return 0;
    }
    return pid_t(parent);
}

// SDL draws its X11 box in a child it forked and waits for; the program
// starts no other processes, so ending this process's children closes the
// box, and SDL's wait then returns.
static void EndBoxProcesses()
{
    DIR* processes = opendir("/proc");
    if (!processes) {
        return;
    }
    pid_t self = getpid();
    while (struct dirent* entry = readdir(processes)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9') {
            continue;
        }
        if (ParentOfProcess(entry->d_name) == self) {
            kill(pid_t(atoi(entry->d_name)), SIGKILL);
        }
    }
    closedir(processes);
}

// Sleeps on the pipe until the box is done ('d'); once a signal came ('s')
// it ends the box's process, again every few milliseconds, since the
// signal may have come before SDL forked it. Says first that it has
// started: a fork while a thread is still starting may copy a lock it holds
// into the box's process, which then waits on it for ever.
static void WatchBox(BoxWatch* watch)
{
    int wakeRead = watch->wakeRead;
    {
        std::lock_guard<std::mutex> hold(watch->lock);
        watch->watching = true;
    }
    watch->started.notify_all();
    bool signalled = false;
    for (;;) {
        struct pollfd wait = {wakeRead, POLLIN, 0};
        poll(&wait, 1, signalled ? CLOSE_RETRY_MS : -1);
        char bytes[16];
        ssize_t got = read(wakeRead, bytes, sizeof bytes);
        for (ssize_t i = 0; i < got; ++i) {
            if (bytes[i] == 'd') {
                return;
            }
            signalled = true;
        }
        if (signalled) {
            EndBoxProcesses();
        }
    }
}

// Installs the closing handler for the box's duration, with the watcher it
// wakes. A signal the program ignores stays ignored. The calling thread holds
// the signals off meanwhile, so they reach a thread that is free to act.
// False when the watch cannot be set up: the box is then shown unwatched.
static bool StartBoxWatch(BoxWatch* watch)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        return false;
    }
    watch->wakeRead = ends[0];
    watch->wakeWrite = ends[1];
    watch->watching = false;
    try {
        watch->watcher = std::thread(WatchBox, watch);
    } catch (const std::system_error&) {
        close(ends[0]);
        close(ends[1]);
        return false;
    }
    {
        std::unique_lock<std::mutex> hold(watch->lock);
        watch->started.wait(hold, [watch] { return watch->watching; });
    }
    boxWakeFd = watch->wakeWrite;
    sigset_t closing;
    sigemptyset(&closing);
    for (int i = 0; i < 2; ++i) {
        sigaddset(&closing, CLOSING_SIGNALS[i]);
        watch->installed[i] = false;
        if (sigaction(CLOSING_SIGNALS[i], nullptr, &watch->previous[i]) != 0 ||
            watch->previous[i].sa_handler == SIG_IGN) {
            continue;
        }
        struct sigaction action = {};
        action.sa_handler = CloseBoxOnSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        watch->installed[i] = sigaction(CLOSING_SIGNALS[i], &action, nullptr) == 0;
    }
    pthread_sigmask(SIG_BLOCK, &closing, &watch->previousMask);
    return true;
}

// Puts the handlers and mask back and ends the watcher. A signal that closed
// the box is passed on to the handler it replaced (SDL's, which turns it
// into a close of the window), so it is not lost if the program goes on;
// with no handler before, the box's answer alone decides how it ends.
static void EndBoxWatch(BoxWatch* watch, bool closedHere)
{
    for (int i = 0; i < 2; ++i) {
        if (watch->installed[i]) {
            sigaction(CLOSING_SIGNALS[i], &watch->previous[i], nullptr);
        }
    }
    boxWakeFd = -1;
    char done = 'd';
    ssize_t written = write(watch->wakeWrite, &done, 1);
    (void)written;
    watch->watcher.join();
    close(watch->wakeRead);
    close(watch->wakeWrite);
    pthread_sigmask(SIG_SETMASK, &watch->previousMask, nullptr);
    if (closedHere) {
        for (int i = 0; i < 2; ++i) {
            void (*handler)(int) = watch->previous[i].sa_handler;
            if (CLOSING_SIGNALS[i] == closingSignal && watch->installed[i] &&
                handler != SIG_DFL && handler != SIG_IGN) {
                raise(closingSignal);
            }
        }
    }
}

// The SDL box flag for the Win32 icon kind.
static Uint32 BoxFlagsOfIcon(UINT type)
{
    switch (type & MB_ICONMASK) {
    case MB_ICONSTOP:
        return SDL_MESSAGEBOX_ERROR;
    case MB_ICONEXCLAMATION:
        return SDL_MESSAGEBOX_WARNING;
    default:
        return SDL_MESSAGEBOX_INFORMATION;
    }
}

// A modal box with OK (Return and Escape) or Yes (Return) and No (Escape).
// After a closing signal no box is shown any more: its text goes to
// standard error, as without a display, and it gives its close answer.
int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type)
{
    const char* shownText = text ? text : "";
    const char* shownCaption = caption ? caption : "";
    bool yesNo = (type & MB_TYPEMASK) == MB_YESNO;
    int closeAnswer = yesNo ? IDNO : IDOK;
    if (closedBySignal) {
        fprintf(stderr, "%s: %s\n", shownCaption, shownText);
        return closeAnswer;
    }
    const SDL_MessageBoxButtonData okButton[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDOK, "OK"},
    };
    const SDL_MessageBoxButtonData yesNoButtons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDYES, "Yes"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDNO, "No"},
    };
    SDL_MessageBoxData box = {};
    box.flags = BoxFlagsOfIcon(type);
    box.window = nullptr;
    box.title = shownCaption;
    box.message = shownText;
    box.numbuttons = yesNo ? 2 : 1;
    box.buttons = yesNo ? yesNoButtons : okButton;
    int answer = -1;
    BoxWatch watch;
    bool watched = StartBoxWatch(&watch);
    int shown = SDL_ShowMessageBox(&box, &answer);
    bool closedHere = closedBySignal != 0;
    if (watched) {
        EndBoxWatch(&watch, closedHere);
    }
    if (shown == 0) {
        // A box closed without a button (-1) takes the Escape answer.
        return answer == -1 ? closeAnswer : answer;
    }
    if (closedHere) {
        return closeAnswer;
    }
    ReportFailure("SDL_ShowMessageBox", SDL_GetError());
    fprintf(stderr, "%s: %s\n", shownCaption, shownText);
    return closeAnswer;
}
