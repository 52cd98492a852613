// The pair's write calls behind the failure seam: an injected failure
// fails the call as the system would, with its errno and without effect
// (close still closes, as a failing close does).
#include "tools/orvessa_data/file_steps.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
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
    if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING)) {
        return true;
    }
    errno = ErrnoOfLastError();
    return false;
#else
    return rename(from, to) == 0;
#endif
}
