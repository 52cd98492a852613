// The screen image table; the other names are constants in the header.
#include "files/names.h"

#include <cstring>

const ScreenImageFiles ScreenImageList[2] = {
    {"data/residenz.chk", "data/residenz.cma"},
    {"data/taverne.chk", "data/taverne.cma"},
};

const char* DataFileName(const char* path)
{
    const char* slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}
