// The pair's write calls behind the failure seam: an injected failure
// fails the call as the system would, with its errno and without effect
// (close still closes, as a failing close does).
#include "tools/orvessa_data/file_steps.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#ifdef _WIN32
#include <cwchar>
#include <io.h>
#include <windows.h>
#else
#include <dirent.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/random.h>
#endif

#include "files/native_files.h"
#include "seams/faults.h"
#include "tools/orvessa_data/data_tool.h"

// True when the seam refuses the call; errno then says why.
static bool Refused(const char* operation, int error)
{
    if (!InjectedFailure(operation)) {
        return false;
    }
    errno = error;
    return true;
}

int CreateTemporaryFile(char* pattern)
{
    return Refused("mkstemp", EACCES) ? -1 : CreateNativeTemporary(pattern);
}

bool SetNewFileMode(int descriptor)
{
    if (Refused("fchmod", EPERM)) {
        return false;
    }
#ifdef _WIN32
    // Windows files have no mode bits for mkstemp to narrow.
    (void)descriptor;
    return true;
#else
    mode_t mask = umask(0);
    umask(mask);
    return fchmod(descriptor, 0666 & ~mask) == 0;
#endif
}

bool WriteWholly(int descriptor, const unsigned char* data, size_t size)
{
    while (size > 0) {
        if (Refused("write", ENOSPC)) {
            return false;
        }
        ssize_t written = write(descriptor, data, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        data += written;
        size -= size_t(written);
    }
    return true;
}

bool FlushToDisk(int descriptor)
{
#ifdef _WIN32
    return !Refused("fsync", EIO) && _commit(descriptor) == 0;
#else
    return !Refused("fsync", EIO) && fsync(descriptor) == 0;
#endif
}

bool CloseFile(int descriptor)
{
    bool refused = InjectedFailure("close");
    bool closed = close(descriptor) == 0;
    if (refused) {
        errno = EIO;
    }
    return closed && !refused;
}

bool LinkFile(const char* existing, const char* name)
{
    return !Refused("link", EPERM) && LinkNativeFile(existing, name) == 0;
}

bool MoveIntoPlace(const char* from, const char* to)
{
    if (Refused("rename", EIO)) {
        return false;
    }
#ifdef _WIN32
    // A reader that has the target open (the program itself opens it for a
    // moment a decode) makes replacing it fail as denied (EACCES, from
    // access denied and sharing violations) for as long: tried again for up
    // to two seconds.
    for (int tries = 0;; ++tries) {
        if (RenameNativeFile(from, to) == 0) {
            return true;
        }
        if (errno != EACCES || tries == 400) {
            return false;
        }
        Sleep(5);
    }
#else
    return RenameNativeFile(from, to) == 0;
#endif
}

bool RemoveFile(const char* path)
{
    return !Refused("unlink", EIO) && RemoveNativeFile(path) == 0;
}

#ifdef _WIN32
// The lock file's name in the folder; deleted on close, so never left.
static std::string LockFileName(const std::string& folder)
{
    return NameInFolder(folder, ".orvessa-data.lock");
}

bool TryWriterLock(const std::string& folder, intptr_t* lock)
{
    if (Refused("lock", ENOLCK)) {
        return false;
    }
    std::wstring path = WideFromUtf8(LockFileName(folder));
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        *lock = reinterpret_cast<intptr_t>(file);
        return true;
    }
    DWORD error = GetLastError();
    // Shared with nobody: another writer has it open, or has just closed it
    // and its deletion is pending. Denied with no such file: the folder is
    // not writable, which the temporary file will say.
    bool taken = error == ERROR_SHARING_VIOLATION ||
                 (error == ERROR_ACCESS_DENIED && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES);
    if (taken) {
        errno = EWOULDBLOCK;
    } else {
        SetLastError(error);
        errno = ErrnoOfLastError();
    }
    return false;
}

void ReleaseWriterLock(intptr_t lock)
{
    CloseHandle(reinterpret_cast<HANDLE>(lock));
}
#else
bool TryWriterLock(const std::string& folder, intptr_t* lock)
{
    if (Refused("lock", ENOLCK)) {
        return false;
    }
    int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    if (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        int error = errno;
        close(descriptor);
        errno = error == EAGAIN ? EWOULDBLOCK : error;
        return false;
    }
    *lock = descriptor;
    return true;
}

void ReleaseWriterLock(intptr_t lock)
{
    close(int(lock));
}
#endif

void PauseBriefly(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void MakeRandomBytes(unsigned char* bytes, size_t size)
{
    size_t got = 0;
#ifdef _WIN32
    for (; got + 4 <= size; got += 4) {
        unsigned int word = 0;
        if (rand_s(&word) != 0) {
            break;
        }
        memcpy(bytes + got, &word, 4);
    }
#else
    ssize_t read = getrandom(bytes, size, 0);
    got = read > 0 ? size_t(read) : 0;
#endif
    if (got == size) {
        return;
    }
    // Imports into one folder take turns, so a clock reading in nanoseconds
    // and the process id already tell them apart.
    static unsigned long long counter = 0;
    unsigned long long mix =
        static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        (static_cast<unsigned long long>(getpid()) << 40) ^ ++counter;
    for (size_t i = got; i < size; ++i) {
        mix = mix * 6364136223846793005ull + 1442695040888963407ull;
        bytes[i] = static_cast<unsigned char>(mix >> 56);
    }
}

size_t LongestNameIn(const std::string& folder)
{
#ifdef _WIN32
    (void)folder;
    return 255;
#else
    long longest = pathconf(folder.c_str(), _PC_NAME_MAX);
    return longest > 0 ? size_t(longest) : 255;
#endif
}

size_t NameLength(const std::string& name)
{
#ifdef _WIN32
    // UTF-8 in, UTF-16 on the disk: one unit a character, two past U+FFFF.
    size_t units = 0;
    for (unsigned char byte : name) {
        units += (byte & 0xC0) != 0x80;
        units += byte >= 0xF0;
    }
    return units;
#else
    return name.size();
#endif
}

#ifdef _WIN32
// The names as the system keeps them (UTF-16), in UTF-8.
bool ListFolder(const std::string& folder, std::vector<std::string>* names)
{
    WIN32_FIND_DATAW entry;
    HANDLE listing = FindFirstFileW(WideFromUtf8(NameInFolder(folder, "*")).c_str(), &entry);
    if (listing == INVALID_HANDLE_VALUE) {
        // A drive's root folder has no . and .., so it can be empty.
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    }
    do {
        if (wcscmp(entry.cFileName, L".") != 0 && wcscmp(entry.cFileName, L"..") != 0) {
            names->push_back(Utf8FromWide(entry.cFileName));
        }
    } while (FindNextFileW(listing, &entry));
    FindClose(listing);
    return true;
}

// Neither a folder nor a link (a reparse point) nor a device.
bool IsPlainFile(const std::string& path)
{
    DWORD attributes = GetFileAttributesW(WideFromUtf8(path).c_str());
    DWORD notPlain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & notPlain) == 0;
}
#else
bool ListFolder(const std::string& folder, std::vector<std::string>* names)
{
    DIR* listing = opendir(folder.c_str());
    if (!listing) {
        return false;
    }
    while (struct dirent* entry = readdir(listing)) {
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) {
            names->push_back(entry->d_name);
        }
    }
    closedir(listing);
    return true;
}

bool IsPlainFile(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}
#endif

// The temporary files a signal removes, in fixed buffers: the handler may
// only make calls that are safe in a signal and cannot allocate. Windows'
// names are kept as the wide call takes them, converted when registered
// (never more UTF-16 units than UTF-8 bytes).
constexpr size_t KEPT_PATH_BYTES = 4096;
static struct {
#ifdef _WIN32
    wchar_t paths[3][KEPT_PATH_BYTES];
#else
    char paths[3][KEPT_PATH_BYTES];
#endif
    volatile sig_atomic_t kept[3];
    bool held;
#ifdef _WIN32
    SRWLOCK hold = SRWLOCK_INIT;
#endif
} ending;

// Removes the registered temporary files; safe in a signal handler.
static void RemoveRegisteredTemporaries()
{
    for (int slot = 0; slot < 3; ++slot) {
        if (ending.kept[slot]) {
#ifdef _WIN32
            DeleteFileW(ending.paths[slot]);
#else
            unlink(ending.paths[slot]);
#endif
            ending.kept[slot] = 0;
        }
    }
}

int CreateRegisteredTemporary(const std::string& pattern, int slot, std::string* path, int* error)
{
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    HoldEndingSignals();
    int descriptor = CreateTemporaryFile(name.data());
    if (descriptor < 0 || !RegisterTemporary(slot, name.data())) {
        *error = descriptor < 0 ? errno : ENAMETOOLONG;
        if (descriptor >= 0) {
            CloseFile(descriptor);
            RemoveFile(name.data());
        }
        ReleaseEndingSignals();
        return -1;
    }
    *path = name.data();
    ReleaseEndingSignalsWhileOpen();
    return descriptor;
}

bool RegisterTemporary(int slot, const std::string& path)
{
    if (path.size() >= KEPT_PATH_BYTES) {
        return false;
    }
#ifdef _WIN32
    std::wstring wide = WideFromUtf8(path);
    wmemcpy(ending.paths[slot], wide.c_str(), wide.size() + 1);
#else
    memcpy(ending.paths[slot], path.c_str(), path.size() + 1);
#endif
    ending.kept[slot] = 1;
    return true;
}

void ForgetTemporary(int slot)
{
    ending.kept[slot] = 0;
}

#ifdef _WIN32
// Ctrl-C and Ctrl-Break come on a thread of their own: it waits while the
// writer holds them back, removes the temporary files, and keeps the hold
// while the default handler ends the process (STATUS_CONTROL_C_EXIT).
static BOOL WINAPI EndOnControlEvent(DWORD event)
{
    (void)event;
    AcquireSRWLockExclusive(&ending.hold);
    RemoveRegisteredTemporaries();
    return FALSE;
}

// The calls nest (the import, then its write): the handler is set once.
static int controlHandlerUsers;

void CatchEndingSignals()
{
    if (controlHandlerUsers++ == 0) {
        SetConsoleCtrlHandler(EndOnControlEvent, TRUE);
    }
}

void RestoreEndingSignals()
{
    if (controlHandlerUsers > 0 && --controlHandlerUsers == 0) {
        SetConsoleCtrlHandler(EndOnControlEvent, FALSE);
    }
}

void HoldEndingSignals()
{
    if (!ending.held) {
        AcquireSRWLockExclusive(&ending.hold);
        ending.held = true;
    }
}

void ReleaseEndingSignals()
{
    if (ending.held) {
        ending.held = false;
        ReleaseSRWLockExclusive(&ending.hold);
    }
}

void ReleaseEndingSignalsWhileOpen() {}
#else
// Every signal whose default ends the process and that a user or the
// system sends to end it: a closed terminal, Ctrl-C and Ctrl-\\, kill, a
// broken pipe, the user's own signals, a timer, the CPU and file size limits.
static const int ENDING_SIGNALS[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGPIPE,
                                     SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGXFSZ};

// A process-directed signal goes to any thread that has it unblocked, and
// the quantiser's OpenMP threads are the tool's too: a handler could run on
// one of them in the middle of the renames. So every thread has the signals
// blocked (threads started later inherit the mask) and one waiter takes
// them: it waits out the step that must not be cut, removes the temporary
// files, and ends the process as the signal would have.
static struct {
    std::mutex hold;
    // A plain thread, not std::thread: one still waiting when the tool
    // calls exit() must not end it in std::terminate.
    pthread_t waiter;
    bool waiterRuns;
    sigset_t waited;
    sigset_t previousMask;
    int users;
    std::atomic<bool> stopping;
} waiting;

static const int STOP_WAITER = 0x0f5e7a11;

static void* WaitForEndingSignal(void*)
{
    for (;;) {
        siginfo_t info;
        int signal = sigwaitinfo(&waiting.waited, &info);
        if (signal < 0) {
            continue;
        }
        // The tool's own request to stop: queued to this thread alone, with
        // a value no signal from outside carries (glibc reports a plain
        // pthread_kill as if it came from kill, so that one cannot be told).
        if (waiting.stopping && info.si_code == SI_QUEUE && info.si_pid == getpid() &&
            info.si_value.sival_int == STOP_WAITER) {
            return nullptr;
        }
        // Kept locked: the process ends with it held.
        waiting.hold.lock();
        RemoveRegisteredTemporaries();
        struct sigaction byDefault = {};
        byDefault.sa_handler = SIG_DFL;
        sigaction(signal, &byDefault, nullptr);
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, signal);
        pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
        raise(signal);
        _exit(128 + signal);
    }
}

void CatchEndingSignals()
{
    if (waiting.users++ > 0) {
        return;
    }
    // Signals the tool was started ignoring stay ignored (nohup).
    sigemptyset(&waiting.waited);
    bool any = false;
    for (int signal : ENDING_SIGNALS) {
        struct sigaction now;
        if (sigaction(signal, nullptr, &now) == 0 && now.sa_handler != SIG_IGN) {
            sigaddset(&waiting.waited, signal);
            any = true;
        }
    }
    pthread_sigmask(SIG_BLOCK, &waiting.waited, &waiting.previousMask);
    waiting.stopping = false;
    waiting.waiterRuns = any && pthread_create(&waiting.waiter, nullptr, WaitForEndingSignal, nullptr) == 0;
}

void RestoreEndingSignals()
{
    if (waiting.users == 0 || --waiting.users > 0) {
        return;
    }
    if (waiting.waiterRuns) {
        waiting.stopping = true;
        for (int signal : ENDING_SIGNALS) {
            if (sigismember(&waiting.waited, signal)) {
                union sigval stop;
                stop.sival_int = STOP_WAITER;
                pthread_sigqueue(waiting.waiter, signal, stop);
                break;
            }
        }
        pthread_join(waiting.waiter, nullptr);
        waiting.waiterRuns = false;
    }
    // A signal sent meanwhile is still pending and acts now, as it would
    // have without the tool's care.
    pthread_sigmask(SIG_SETMASK, &waiting.previousMask, nullptr);
}

void HoldEndingSignals()
{
    if (!ending.held) {
        waiting.hold.lock();
        ending.held = true;
    }
}

void ReleaseEndingSignals()
{
    if (ending.held) {
        ending.held = false;
        waiting.hold.unlock();
    }
}

void ReleaseEndingSignalsWhileOpen()
{
    ReleaseEndingSignals();
}
#endif
