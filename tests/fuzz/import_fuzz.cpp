// libFuzzer target: orvessa-data's decoding of whatever file a user hands
// it (PNG, JPEG, BMP, GIF, PCX, TGA, LBM), through to the RGB picture the
// importer scales and quantises. The small .bmp, .gif, .pcx, .tga and .lbm
// seeds are one of each depth and compression the readers know; the
// screen_640x480_* ones, past the fuzzer's length limit, start it with
// files cut short (and are the Wine test's screens).
// Two seeds reach the refusals of valid pictures the libraries cannot decode:
// precision12_8x8.jpg is baseline_8x8.jpg with its frame marker made 0xC1 and
// its precision 12; critical_chunk_3x2.png is rgb_3x2.png with a one-byte
// critical chunk "OvRs" after its header.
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
