// The one name that is computed; the others are constants in the header.
#include "files/names.h"

#include <cstring>

const char* DataFileName(const char* path)
{
    const char* slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}
