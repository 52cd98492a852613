// Opens the bitmap once to tell a missing file from an unreadable one, then
// hands it to the bitmap loader.
#include "layout/bitmap_image.h"

#include <cstdio>

#include "platform/data_file.h"

RgbImage* LoadBitmapImage(const char* path)
{
    if (!path) {
        return nullptr;
    }
    FILE* file = OpenDataFile(path, "r");
    if (!file) {
        return nullptr;
    }
    fclose(file);
    return auxDIBImageLoadA(path);
}
