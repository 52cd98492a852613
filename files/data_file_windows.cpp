// The Windows side of data_file.h: the file system already ignores case, so
// the program's data-file names are opened exactly as spelled, and as UTF-8
// (the data tool hands it the user's names in any script).
#include "files/data_file.h"

#include "files/native_files.h"

#include <sys/stat.h>
#include <sys/types.h>

// Every spelling already names the one entry there is.
std::string ResolveDataPath(const char* name)
{
    return std::string(name ? name : "");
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
    FILE* file = OpenNativeStream(name, mode);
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
