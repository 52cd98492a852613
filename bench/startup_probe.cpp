// A library the latency harness preloads into the measured program (and into
// the bare window) to see where start-up time goes without the program's
// help: it stands in front of the few library calls that mark each step,
// writes a time-stamped line for each into the file STARTUP_PROBE_LOG names,
// and passes every call on unchanged. Frames are counted; after the first
// few only every tenth is logged, so a free-running loop is not slowed by it.
#include <GL/gl.h>
#include <GL/glx.h>
#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

static int probeLog = -1;
static std::atomic<long> swapCount(0);
// The thread that opened the first screen file, and whether it has since
// started waiting (the decode is done and its region posted).
static std::atomic<long> decodeThread(0);
static std::atomic<bool> decodeWaitSeen(false);

// How many frames are logged one by one before only every tenth is (a line
// costs one write, far below a frame, and a slow spell still leaves two
// lines in a second of watching).
static const long FIRST_FRAMES_LOGGED = 4;
static const long FRAMES_PER_LINE = 10;

static long ThreadId()
{
    return long(syscall(SYS_gettid));
}

// Writes "nanoseconds thread event detail" with the monotonic clock the
// harness also reads, in one write so lines of two threads do not mix.
static void LogEvent(const char* event, const char* format = "", ...)
{
    if (probeLog < 0) {
        return;
    }
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    char line[512];
    int length = snprintf(line, sizeof line, "%lld %ld %s ",
                          (long long)now.tv_sec * 1000000000LL + now.tv_nsec, ThreadId(), event);
    va_list arguments;
    va_start(arguments, format);
    length += vsnprintf(line + length, sizeof line - size_t(length) - 1, format, arguments);
    va_end(arguments);
    if (length > int(sizeof line) - 2) {
        length = int(sizeof line) - 2;
    }
    line[length++] = '\n';
    ssize_t written = write(probeLog, line, size_t(length));
    (void)written;
}

// The next definition of a symbol after this library's own.
static void* NextSymbol(const char* name)
{
    void* symbol = dlsym(RTLD_NEXT, name);
    if (!symbol) {
        fprintf(stderr, "startup probe: no %s to pass on to\n", name);
        abort();
    }
    return symbol;
}

// Runs when the program is loaded and linked, before its main.
__attribute__((constructor)) static void OpenProbeLog()
{
    const char* path = getenv("STARTUP_PROBE_LOG");
    if (path) {
        probeLog = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    }
    LogEvent("loaded");
}

__attribute__((destructor)) static void CloseProbeLog()
{
    LogEvent("frames", "%ld", swapCount.load());
    if (probeLog >= 0) {
        close(probeLog);
        probeLog = -1;
    }
}

// Whether the file is one of the screen image pairs.
static bool IsScreenFile(const char* name)
{
    size_t length = strlen(name);
    return length > 4 && (strcmp(name + length - 4, ".chk") == 0 || strcmp(name + length - 4, ".cma") == 0);
}

// Logs an open of one of the program's own data files (the libraries open
// many others), and takes the thread that opens a screen file first as the
// decoding thread.
static void LogDataFileOpen(const char* call, const char* name, bool opened)
{
    if (!name || !strstr(name, "ata/")) {
        return;
    }
    long none = 0;
    if (IsScreenFile(name)) {
        decodeThread.compare_exchange_strong(none, ThreadId());
    }
    LogEvent(call, "%s %s", name, opened ? "opened" : "missing");
}

extern "C" {

FILE* fopen(const char* name, const char* mode)
{
    static auto next = reinterpret_cast<FILE* (*)(const char*, const char*)>(NextSymbol("fopen"));
    FILE* file = next(name, mode);
    LogDataFileOpen("fopen", name, file != nullptr);
    return file;
}

// The mode argument is there only when the flags create a file.
int open(const char* name, int flags, ...)
{
    static auto next = reinterpret_cast<int (*)(const char*, int, ...)>(NextSymbol("open"));
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list arguments;
        va_start(arguments, flags);
        mode = mode_t(va_arg(arguments, int));
        va_end(arguments);
    }
    int descriptor = next(name, flags, mode);
    LogDataFileOpen("open", name, descriptor >= 0);
    return descriptor;
}

int open64(const char* name, int flags, ...)
{
    static auto next = reinterpret_cast<int (*)(const char*, int, ...)>(NextSymbol("open64"));
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list arguments;
        va_start(arguments, flags);
        mode = mode_t(va_arg(arguments, int));
        va_end(arguments);
    }
    int descriptor = next(name, flags, mode);
    LogDataFileOpen("open", name, descriptor >= 0);
    return descriptor;
}

int SDL_Init(Uint32 flags)
{
    static auto next = reinterpret_cast<int (*)(Uint32)>(NextSymbol("SDL_Init"));
    LogEvent("SDL_Init.enter");
    int result = next(flags);
    LogEvent("SDL_Init.exit");
    return result;
}

int SDL_InitSubSystem(Uint32 flags)
{
    static auto next = reinterpret_cast<int (*)(Uint32)>(NextSymbol("SDL_InitSubSystem"));
    LogEvent("SDL_InitSubSystem.enter");
    int result = next(flags);
    LogEvent("SDL_InitSubSystem.exit");
    return result;
}

SDL_Window* SDL_CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags)
{
    static auto next = reinterpret_cast<SDL_Window* (*)(const char*, int, int, int, int, Uint32)>(
        NextSymbol("SDL_CreateWindow"));
    LogEvent("SDL_CreateWindow.enter");
    SDL_Window* window = next(title, x, y, w, h, flags);
    LogEvent("SDL_CreateWindow.exit");
    return window;
}

void SDL_DestroyWindow(SDL_Window* window)
{
    static auto next = reinterpret_cast<void (*)(SDL_Window*)>(NextSymbol("SDL_DestroyWindow"));
    LogEvent("SDL_DestroyWindow.enter");
    next(window);
    LogEvent("SDL_DestroyWindow.exit");
}

void SDL_ShowWindow(SDL_Window* window)
{
    static auto next = reinterpret_cast<void (*)(SDL_Window*)>(NextSymbol("SDL_ShowWindow"));
    LogEvent("SDL_ShowWindow.enter");
    next(window);
    LogEvent("SDL_ShowWindow.exit");
}

SDL_GLContext SDL_GL_CreateContext(SDL_Window* window)
{
    static auto next = reinterpret_cast<SDL_GLContext (*)(SDL_Window*)>(NextSymbol("SDL_GL_CreateContext"));
    LogEvent("SDL_GL_CreateContext.enter");
    SDL_GLContext context = next(window);
    LogEvent("SDL_GL_CreateContext.exit");
    return context;
}

GLXFBConfig* glXGetFBConfigs(Display* display, int screen, int* count)
{
    static auto next = reinterpret_cast<GLXFBConfig* (*)(Display*, int, int*)>(NextSymbol("glXGetFBConfigs"));
    LogEvent("glXGetFBConfigs.enter");
    GLXFBConfig* configs = next(display, screen, count);
    LogEvent("glXGetFBConfigs.exit", "%d", count ? *count : -1);
    return configs;
}

void glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                  GLint border, GLenum format, GLenum type, const void* pixels)
{
    static auto next = reinterpret_cast<void (*)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum,
                                                 GLenum, const void*)>(NextSymbol("glTexImage2D"));
    LogEvent("glTexImage2D.enter", "%dx%d", width, height);
    next(target, level, internalFormat, width, height, border, format, type, pixels);
    LogEvent("glTexImage2D.exit", "%dx%d", width, height);
}

void glTexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei width, GLsizei height,
                     GLenum format, GLenum type, const void* pixels)
{
    static auto next = reinterpret_cast<void (*)(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum,
                                                 GLenum, const void*)>(NextSymbol("glTexSubImage2D"));
    LogEvent("glTexSubImage2D.enter", "%dx%d frame %ld", width, height, swapCount.load());
    next(target, level, x, y, width, height, format, type, pixels);
    LogEvent("glTexSubImage2D.exit", "%dx%d", width, height);
}

void SDL_GL_SwapWindow(SDL_Window* window)
{
    static auto next = reinterpret_cast<void (*)(SDL_Window*)>(NextSymbol("SDL_GL_SwapWindow"));
    long frame = swapCount.load() + 1;
    bool logged = frame <= FIRST_FRAMES_LOGGED || frame % FRAMES_PER_LINE == 0;
    if (logged) {
        LogEvent("swap.enter", "%ld", frame);
    }
    next(window);
    swapCount = frame;
    if (logged) {
        LogEvent("swap.exit", "%ld", frame);
    }
}

int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*), void* argument)
{
    static auto next = reinterpret_cast<int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)>(
        NextSymbol("pthread_create"));
    int result = next(thread, attributes, start, argument);
    LogEvent("pthread_create");
    return result;
}

// The decoding thread's first wait after it opened a screen file is the
// wait for its region's upload: the decode has ended.
int pthread_cond_wait(pthread_cond_t* condition, pthread_mutex_t* mutex)
{
    static auto next = reinterpret_cast<int (*)(pthread_cond_t*, pthread_mutex_t*)>(
        dlvsym(RTLD_NEXT, "pthread_cond_wait", "GLIBC_2.3.2"));
    if (decodeThread.load() == ThreadId() && !decodeWaitSeen.exchange(true)) {
        LogEvent("decode.posted");
    }
    return next(condition, mutex);
}

}  // extern "C"
