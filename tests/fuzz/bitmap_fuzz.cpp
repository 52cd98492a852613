// Any bytes as the cube bitmap: the loader returns an image whose pixel
// buffer matches its size, or refuses with one message box.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "files/dib_loader.h"
#include "tests/support/seams/test_seams.h"

static const char* FuzzFilePath()
{
    static char path[64] = "";
    if (path[0] == '\0') {
        snprintf(path, sizeof path, "/tmp/orvessa-fuzz-bitmap-%d.bmp", int(getpid()));
    }
    return path;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* file = fopen(FuzzFilePath(), "wb");
    if (!file) {
        abort();
    }
    fwrite(data, 1, size, file);
    fclose(file);

    ResetMessageBoxes();
    RgbImage* image = auxDIBImageLoadA(FuzzFilePath());
    if (image) {
        if (image->width <= 0 || image->height <= 0 || !image->pixels ||
            !RecordedMessageBoxes().empty()) {
            abort();
        }
        // Touch every byte the record claims, so a short buffer shows under ASan.
        size_t bytes = size_t(image->width) * size_t(image->height) * 3;
        unsigned sum = 0;
        for (size_t i = 0; i < bytes; ++i) {
            sum += image->pixels[i];
        }
        volatile unsigned sink = sum;
        (void)sink;
        free(image->pixels);
        free(image);
    } else if (RecordedMessageBoxes().size() != 1) {
        abort();
    }
    return 0;
}
