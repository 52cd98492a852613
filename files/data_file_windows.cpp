// The Windows side of data_file.h: the file system already ignores case, so
// the program's data-file names are opened exactly as spelled, and as UTF-8
// (the data tool hands it the user's names in any script).
#include "files/data_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <io.h>

#include "files/native_files.h"
#include <sys/stat.h>
#include <sys/types.h>
#include <windows.h>

// Every spelling already names the one entry there is.
std::string ResolveDataPath(const char* name)
{
    return std::string(name ? name : "");
}

// Opens the file (a UTF-8 name) for reading sharing its deletion too (fopen
// shares only reading and writing), so that an import may rename a new file
// over it while the program reads, as on every other system: the reader
// keeps the file it opened.
static FILE* OpenSharingDeletion(const char* name, const char* mode)
{
    HANDLE handle = CreateFileW(WideFromUtf8(name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        // errno, as fopen's failure sets it: the loader's message says why.
        errno = ErrnoOfLastError();
        return nullptr;
    }
    int descriptor =
        _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | (strchr(mode, 'b') ? _O_BINARY : _O_TEXT));
    if (descriptor < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    FILE* file = _fdopen(descriptor, mode);
    if (!file) {
        _close(descriptor);
    }
    return file;
}

// Opens the name as spelled, and keeps it only when it is a regular file: a
// folder, or a device such as NUL or CON, counts as a file that cannot be
// opened, as on every other system. The check is made on what was opened,
// so nothing can be swapped in between.
FILE* OpenDataFile(const char* name, const char* mode)
{
    if (!name) {
        return nullptr;
    }
    FILE* file = OpenSharingDeletion(name, mode);
    if (!file) {
        return nullptr;
    }
    struct _stat info;
    if (_fstat(_fileno(file), &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG) {
        fclose(file);
        return nullptr;
    }
    return file;
}
