// The cube bitmap's loading as the renderer asks for it: a missing file is
// told on standard error only (the caller's box follows), anything else goes
// to the bitmap loader, which speaks for itself (auxDIBImageLoadA, defined
// beside this).
#pragma once

#include "files/dib_loader.h"

// The image of a bitmap file, or nullptr: after one line on standard error
// (no box) when the file cannot be opened, after the loader's own message
// box when it cannot be read.
RgbImage* LoadBitmapImage(const char* path);
