// libFuzzer target: orvessa-data's PNG and JPEG decoding of whatever file a
// user hands it, through to the RGB picture the importer scales and quantises.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/orvessa_data/image_read.h"

// Either a picture whose size matches its pixels, or a reason; never a crash or a leak.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DecodedImage image;
    std::string problem;
    if (DecodeImageBytes(data, size, &image, &problem)) {
        std::vector<unsigned char> rgb = ImageAsRgb(image);
        if (rgb.size() != size_t(image.width) * size_t(image.height) * 3) {
            __builtin_trap();
        }
    } else if (problem.empty()) {
        __builtin_trap();
    }
    return 0;
}
