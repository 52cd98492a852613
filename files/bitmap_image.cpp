// The bitmap loader as the renderer calls it, speaking for itself: one box
// for the user and the cause on standard error for whoever reads it there.
// Kept apart from the silent loader, so that what links only that (the data
// tool) needs no message box.
#include "files/bitmap_image.h"

#include <cstdio>
#include <string>

#include "files/data_file.h"
#include "files/data_places.h"
#include "files/native_files.h"
#include "platform/win32.h"

RgbImage* auxDIBImageLoadA(const char* path)
{
    DibFailure failure;
    RgbImage* image = LoadDibFile(path, &failure);
    if (!image) {
        WriteUserText(stderr, std::string("orvessa: ") + (path ? path : "") + ": " + failure.cause + "\n");
        MessageBoxA(nullptr, failure.boxText, "Error", MB_OK);
    }
    return image;
}

// The box that follows a missing bitmap names no file: this line says which
// file, where it was looked for, and where data can be had.
static void TellMissingFile(const char* path)
{
    WriteUserText(stderr, std::string("orvessa: ") + path + ": missing in " + CurrentFolderName() +
                              " (orvessa reads its data relative to the folder it starts in); " +
                              SampleDataHint() + "\n");
}

// Opens the bitmap once to tell a missing file from an unreadable one, then
// hands it to the loader.
RgbImage* LoadBitmapImage(const char* path)
{
    if (!path) {
        return nullptr;
    }
    FILE* file = OpenDataFile(path, "r");
    if (!file) {
        TellMissingFile(path);
        return nullptr;
    }
    fclose(file);
    return auxDIBImageLoadA(path);
}
