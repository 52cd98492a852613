// Reading the user's picture file by the rules the program keeps for its own
// data files: a regular file only, opened without waiting, its size checked
// before a byte of it is read.
#include "tools/orvessa_data/input_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tools/orvessa_data/data_tool.h"
#include "files/native_files.h"

#ifdef _WIN32
// Nothing on Windows opens in a way that waits for a writer; binary, or the
// C runtime would turn line ends.
static const int INPUT_OPEN_FLAGS = O_RDONLY | O_BINARY;
#else
// O_NONBLOCK: a FIFO nobody writes would hold the open for ever. O_NOCTTY: a
// terminal named as the picture must not become the tool's.
static const int INPUT_OPEN_FLAGS = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
#endif

std::string DescribeFileKind(unsigned int mode)
{
    switch (mode & S_IFMT) {
    case S_IFDIR:
        return "a folder";
    case S_IFCHR:
        return "a character device";
#ifndef _WIN32
    case S_IFIFO:
        return "a FIFO";
    case S_IFBLK:
        return "a block device";
    case S_IFSOCK:
        return "a socket";
#endif
    default:
        return "a special file";
    }
}

// Opens the path for reading without waiting. A socket cannot be opened at
// all (ENXIO); it is said to be one, like any other file that is not regular.
static int OpenInput(const char* path, std::string* problem)
{
    int descriptor = OpenNativeDescriptor(path, INPUT_OPEN_FLAGS);
    if (descriptor >= 0) {
        return descriptor;
    }
    int openError = errno;
    NativeFileStatus info;
    if (StatNativePath(path, &info) == 0 && (info.st_mode & S_IFMT) != S_IFREG) {
        *problem = "not a regular file (" + DescribeFileKind(info.st_mode) + ")";
    } else {
        *problem = std::string("cannot be opened (") + strerror(openError) + ")";
    }
    return -1;
}

// Why a picture over the bound is refused; its size when known.
static std::string TooLarge(const std::string& size)
{
    return "larger than " + std::to_string(MAX_INPUT_MIB) + " MiB" + size +
           ", more than any picture orvessa-data reads";
}

// What the descriptor holds may be read: a regular file within the bound.
// Reads then block as usual.
static bool CheckOpenedInput(int descriptor, unsigned long long* size, std::string* problem)
{
    NativeFileStatus info;
    if (StatNativeDescriptor(descriptor, &info) != 0) {
        *problem = std::string("cannot be read (") + strerror(errno) + ")";
        return false;
    }
    if ((info.st_mode & S_IFMT) != S_IFREG) {
        *problem = "not a regular file (" + DescribeFileKind(info.st_mode) + ")";
        return false;
    }
    *size = static_cast<unsigned long long>(info.st_size);
    if (*size > MAX_INPUT_BYTES) {
        *problem = TooLarge(" (" + GroupDigits(*size) + " bytes)");
        return false;
    }
#ifndef _WIN32
    int flags = fcntl(descriptor, F_GETFL);
    if (flags < 0 || fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        *problem = std::string("cannot be read (") + strerror(errno) + ")";
        return false;
    }
#endif
    return true;
}

// Reads to the end; a file that grew past the bound since it was checked
// is refused as the bigger file it now is.
static bool ReadToEnd(int descriptor, unsigned long long size, std::vector<unsigned char>* bytes,
                      std::string* problem)
{
    bytes->clear();
    bytes->reserve(size_t(size));
    unsigned char chunk[65536];
    for (;;) {
        ssize_t got = read(descriptor, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            *problem = std::string("cannot be read (") + strerror(errno) + ")";
            return false;
        }
        if (got == 0) {
            return true;
        }
        if (bytes->size() + size_t(got) > MAX_INPUT_BYTES) {
            *problem = TooLarge("");
            return false;
        }
        bytes->insert(bytes->end(), chunk, chunk + got);
    }
}

bool ReadInputFile(const char* path, std::vector<unsigned char>* bytes, std::string* problem)
{
    int descriptor = OpenInput(path, problem);
    if (descriptor < 0) {
        return false;
    }
    unsigned long long size = 0;
    bool read = CheckOpenedInput(descriptor, &size, problem) && ReadToEnd(descriptor, size, bytes, problem);
    close(descriptor);
    if (!read) {
        bytes->clear();
    }
    return read;
}
