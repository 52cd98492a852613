// The POSIX side of data_file.h: case-blind opening of the program's data
// files, so that "data/..." and "Data/..." both find one folder on a file
// system that tells case apart, and only ever of regular files.
#include "files/data_file.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// True when the two names are equal ignoring the case of ASCII letters only.
static bool EqualIgnoringAsciiCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b) {
        unsigned char ca = static_cast<unsigned char>(*a);
        unsigned char cb = static_cast<unsigned char>(*b);
        if (ca >= 'A' && ca <= 'Z') {
            ca = static_cast<unsigned char>(ca - 'A' + 'a');
        }
        if (cb >= 'A' && cb <= 'Z') {
            cb = static_cast<unsigned char>(cb - 'A' + 'a');
        }
        if (ca != cb) {
            return false;
        }
    }
    return *a == *b;
}

static bool PathExists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// The entry of folder that names component: the component itself when it
// exists as spelled, otherwise the case-blind match that sorts first (so the
// choice does not depend on the folder's listing order). Empty when none.
static std::string MatchComponent(const std::string& folder, const std::string& component)
{
    std::string prefix = folder.empty() ? std::string() : folder + "/";
    if (PathExists(prefix + component)) {
        return component;
    }
    DIR* listing = opendir(folder.empty() ? "." : folder.c_str());
    if (!listing) {
        return std::string();
    }
    std::string best;
    while (struct dirent* entry = readdir(listing)) {
        if (EqualIgnoringAsciiCase(entry->d_name, component.c_str()) &&
            (best.empty() || best.compare(entry->d_name) > 0)) {
            best = entry->d_name;
        }
    }
    closedir(listing);
    return best;
}

// Walks the relative name component by component, matching each one in the
// folder found so far.
std::string ResolveDataPath(const char* name)
{
    std::string exact(name);
    if (exact.empty() || exact[0] == '/' || PathExists(exact)) {
        return exact;
    }
    std::string resolved;
    size_t start = 0;
    while (start <= exact.size()) {
        size_t end = exact.find('/', start);
        if (end == std::string::npos) {
            end = exact.size();
        }
        std::string component = exact.substr(start, end - start);
        start = end + 1;
        if (component.empty()) {
            continue;
        }
        std::string match = component;
        if (component != "." && component != "..") {
            match = MatchComponent(resolved, component);
            if (match.empty()) {
                return exact;
            }
        }
        resolved = resolved.empty() ? match : resolved + "/" + match;
    }
    return resolved;
}

// A stream that is at its end from the start: what a file that is there but
// must not be read gives, so each reader treats it as it treats an empty file.
static FILE* OpenEmptyStream(const char* mode)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        return nullptr;
    }
    close(ends[1]);
    FILE* file = fdopen(ends[0], mode);
    if (!file) {
        close(ends[0]);
    }
    return file;
}

// Opens a regular file for reading. The open does not wait (a FIFO nobody
// writes would hold it for ever), and what it opened is checked on the
// descriptor itself, so nothing can be swapped in between. A folder gives
// nullptr, as a missing file does (reading one fails only later and
// quietly). A FIFO, device or socket is there, but never ends or never
// answers: it gives an empty stream, and nothing is read from it. Reads of
// a regular file then block as usual.
static FILE* OpenRegularFile(const char* path, const char* mode)
{
    // O_NOCTTY: a terminal put in a file's place must not become the program's.
    int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        // What a socket, or a device without its driver, gives.
        return errno == ENXIO ? OpenEmptyStream(mode) : nullptr;
    }
    struct stat info;
    if (fstat(descriptor, &info) != 0 || S_ISDIR(info.st_mode)) {
        close(descriptor);
        return nullptr;
    }
    if (!S_ISREG(info.st_mode)) {
        close(descriptor);
        return OpenEmptyStream(mode);
    }
    int flags = fcntl(descriptor, F_GETFL);
    if (flags < 0 || fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(descriptor);
        return nullptr;
    }
    FILE* file = fdopen(descriptor, mode);
    if (!file) {
        close(descriptor);
    }
    return file;
}

// Opens the name as spelled, and only when that fails the resolved one, so
// the usual case costs no look-up.
FILE* OpenDataFile(const char* name, const char* mode)
{
    FILE* file = OpenRegularFile(name, mode);
    if (!file) {
        file = OpenRegularFile(ResolveDataPath(name).c_str(), mode);
    }
    return file;
}
