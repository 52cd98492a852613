// The pair's write calls behind the failure seam: an injected failure
// fails the call as the system would, with its errno and without effect
// (close still closes, as a failing close does).
#include "tools/orvessa_data/file_steps.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/file.h>
#include <sys/random.h>
#endif

#include "platform/seams.h"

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
    return Refused("mkstemp", EACCES) ? -1 : mkstemp(pattern);
}

#ifdef _WIN32
// What errno would say of the last failed Windows call, for the messages.
static int ErrnoOfLastError()
{
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return EACCES;
    case ERROR_DISK_FULL:
        return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    default:
        return EIO;
    }
}
#endif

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
    if (Refused("link", EPERM)) {
        return false;
    }
#ifdef _WIN32
    if (CreateHardLinkA(name, existing, nullptr)) {
        return true;
    }
    errno = ErrnoOfLastError();
    return false;
#else
    return link(existing, name) == 0;
#endif
}

bool MoveIntoPlace(const char* from, const char* to)
{
    if (Refused("rename", EIO)) {
        return false;
    }
#ifdef _WIN32
    // Windows' rename refuses an existing target; MoveFileExA replaces it.
    // A reader that has the target open without sharing its deletion (the
    // program itself opens it for a moment a decode) makes it fail for as
    // long: tried again for up to two seconds.
    for (int tries = 0;; ++tries) {
        if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING)) {
            return true;
        }
        DWORD error = GetLastError();
        if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) || tries == 400) {
            break;
        }
        Sleep(5);
    }
    errno = ErrnoOfLastError();
    return false;
#else
    return rename(from, to) == 0;
#endif
}

bool RemoveFile(const char* path)
{
    return !Refused("unlink", EIO) && unlink(path) == 0;
}

#ifdef _WIN32
// The lock file's name in the folder; deleted on close, so never left.
static std::string LockFileName(const std::string& folder)
{
    return folder + "\\.orvessa-data.lock";
}

bool TryWriterLock(const std::string& folder, intptr_t* lock)
{
    if (Refused("lock", ENOLCK)) {
        return false;
    }
    std::string path = LockFileName(folder);
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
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
                 (error == ERROR_ACCESS_DENIED && GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES);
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
#ifdef _WIN32
    return stat(path.c_str(), &info) == 0 && (info.st_mode & S_IFMT) == S_IFREG;
#else
    return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
#endif
}

// The temporary files a signal removes, in fixed buffers: the handler may
// only make calls that are safe in a signal and cannot allocate.
constexpr size_t KEPT_PATH_BYTES = 4096;
static struct {
    char paths[3][KEPT_PATH_BYTES];
    volatile sig_atomic_t kept[3];
    bool held;
#ifdef _WIN32
    SRWLOCK hold = SRWLOCK_INIT;
#else
    struct sigaction previous[3];
    bool caught[3];
#endif
} ending;

// Removes the registered temporary files; safe in a signal handler.
static void RemoveRegisteredTemporaries()
{
    for (int slot = 0; slot < 3; ++slot) {
        if (ending.kept[slot]) {
#ifdef _WIN32
            DeleteFileA(ending.paths[slot]);
#else
            unlink(ending.paths[slot]);
#endif
            ending.kept[slot] = 0;
        }
    }
}

bool RegisterTemporary(int slot, const std::string& path)
{
    if (path.size() >= KEPT_PATH_BYTES) {
        return false;
    }
    memcpy(ending.paths[slot], path.c_str(), path.size() + 1);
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

void CatchEndingSignals()
{
    SetConsoleCtrlHandler(EndOnControlEvent, TRUE);
}

void RestoreEndingSignals()
{
    SetConsoleCtrlHandler(EndOnControlEvent, FALSE);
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
static const int ENDING_SIGNALS[3] = {SIGHUP, SIGINT, SIGTERM};

// Removes the temporary files, then lets the signal end the process as it
// would have: SA_RESETHAND has put its default action back, and the signal
// raised again acts as soon as the handler returns.
static void EndOnSignal(int signal)
{
    RemoveRegisteredTemporaries();
    raise(signal);
}

static sigset_t EndingSignalSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (int signal : ENDING_SIGNALS) {
        sigaddset(&set, signal);
    }
    return set;
}

void CatchEndingSignals()
{
    struct sigaction action = {};
    action.sa_handler = EndOnSignal;
    action.sa_mask = EndingSignalSet();
    action.sa_flags = SA_RESETHAND;
    for (int i = 0; i < 3; ++i) {
        ending.caught[i] = false;
        if (sigaction(ENDING_SIGNALS[i], nullptr, &ending.previous[i]) == 0 &&
            ending.previous[i].sa_handler != SIG_IGN) {
            ending.caught[i] = sigaction(ENDING_SIGNALS[i], &action, nullptr) == 0;
        }
    }
}

void RestoreEndingSignals()
{
    for (int i = 0; i < 3; ++i) {
        if (ending.caught[i]) {
            sigaction(ENDING_SIGNALS[i], &ending.previous[i], nullptr);
            ending.caught[i] = false;
        }
    }
}

void HoldEndingSignals()
{
    sigset_t set = EndingSignalSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    ending.held = true;
}

void ReleaseEndingSignals()
{
    if (ending.held) {
        ending.held = false;
        sigset_t set = EndingSignalSet();
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    }
}

void ReleaseEndingSignalsWhileOpen()
{
    ReleaseEndingSignals();
}
#endif
