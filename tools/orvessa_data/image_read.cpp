// PNG and JPEG decoding through libpng and libjpeg-turbo, BMP through the
// program's own bitmap loader, the indexed formats of indexed_formats.cpp,
// each told by its first bytes. The libraries report errors by a long jump;
// each decoder keeps everything that lives across that jump declared
// before it, and turns the library's report into the one sentence the user
// sees: damaged, or a valid file of a kind it cannot read (unsupported).
#include "tools/orvessa_data/image_read.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

#include "files/dib_loader.h"
#include "tools/orvessa_data/indexed_formats.h"
#include "tools/orvessa_data/input_file.h"

namespace {

// The PNG file in memory, read through libpng's read callback.
struct PngSource {
    const unsigned char* bytes;
    size_t size;
    size_t offset;
    bool truncated;
    char message[200];
};

// libjpeg's error manager with the place to jump back to and what was seen.
struct JpegErrors {
    jpeg_error_mgr manager;
    jmp_buf jump;
    bool truncated;
    bool dataWarning;
    char message[JMSG_LENGTH_MAX];
};

}  // namespace

// Progressive JPEG files may hold any number of scans; a few hundred already
// is far past any real file, and each costs a pass over the whole picture.
static const int MAX_JPEG_SCANS = 500;

static const unsigned char PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
static const unsigned char JPEG_SIGNATURE[3] = {0xFF, 0xD8, 0xFF};
static const unsigned char BMP_SIGNATURE[2] = {'B', 'M'};

std::string UnsupportedPicture(const std::string& kind)
{
    return kind + ", which orvessa-data cannot read (unsupported): save it as a plain PNG in a picture program and import that";
}

// Pictures of other formats, told by their first bytes, so that the
// refusal can name what the file is.
struct OtherFormat {
    const char* kind;
    size_t offset;
    const char* signature;
    size_t length;
};
static const OtherFormat OTHER_FORMATS[] = {
    {"a TIFF picture", 0, "II*\0", 4},
    {"a TIFF picture", 0, "MM\0*", 4},
    {"a WebP picture", 8, "WEBP", 4},
    {"a HEIF or AVIF picture", 4, "ftypheic", 8},
    {"a HEIF or AVIF picture", 4, "ftypheix", 8},
    {"a HEIF or AVIF picture", 4, "ftypmif1", 8},
    {"a HEIF or AVIF picture", 4, "ftypavif", 8},
    {"a JPEG 2000 picture", 0, "\0\0\0\x0cjP  ", 8},
    {"a JPEG XL picture", 0, "\xff\x0a", 2},
    {"a JPEG XL picture", 0, "\0\0\0\x0cJXL ", 8},
    {"a Photoshop document", 0, "8BPS", 4},
    {"an OpenEXR picture", 0, "\x76\x2f\x31\x01", 4},
    {"a QOI picture", 0, "qoif", 4},
    {"a PDF document", 0, "%PDF", 4},
    {"an SVG drawing", 0, "<svg", 4},
};

// The kind of a picture in a format the tool knows by name but does not
// read; nullptr for none of them.
static const char* OtherFormatOf(const unsigned char* bytes, size_t size)
{
    for (const OtherFormat& format : OTHER_FORMATS) {
        if (size >= format.offset + format.length &&
            memcmp(bytes + format.offset, format.signature, format.length) == 0) {
            return format.kind;
        }
    }
    return nullptr;
}

bool CheckImageSize(unsigned long long width, unsigned long long height, std::string* problem)
{
    if (width <= MAX_IMAGE_SIDE && height <= MAX_IMAGE_SIDE && width * height <= MAX_IMAGE_PIXELS) {
        return true;
    }
    *problem = "image of " + std::to_string(width) + " \u00d7 " + std::to_string(height) +
               " is too large (at most 16,384 on a side and 64 million pixels)";
    return false;
}

unsigned char OnBlack(unsigned int colour, unsigned int alpha)
{
    return static_cast<unsigned char>((colour * alpha + 127) / 255);
}

// libpng's errors: keep the text, jump back to the decoder.
static void PngError(png_structp png, png_const_charp message)
{
    PngSource* source = static_cast<PngSource*>(png_get_error_ptr(png));
    snprintf(source->message, sizeof source->message, "%s", message);
    png_longjmp(png, 1);
}

// Warnings concern what the picture does not need (ancillary chunks); the
// image decodes regardless.
static void PngWarning(png_structp, png_const_charp) {}

// Hands libpng the next bytes of the file; running out is a truncated file.
static void PngRead(png_structp png, png_bytep out, png_size_t length)
{
    PngSource* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (source->size - source->offset < length) {
        source->truncated = true;
        png_error(png, "file is truncated");
    }
    memcpy(out, source->bytes + source->offset, length);
    source->offset += length;
}

// The palette, each entry composited on black by its tRNS opacity.
static void CopyPngPalette(png_structp png, png_infop info, unsigned char* palette)
{
    png_colorp entries = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &entries, &count);
    png_bytep alphas = nullptr;
    int alphaCount = 0;
    if (png_get_valid(png, info, PNG_INFO_tRNS)) {
        png_get_tRNS(png, info, &alphas, &alphaCount, nullptr);
    }
    for (int i = 0; i < count && i < 256; ++i) {
        unsigned int alpha = i < alphaCount ? alphas[i] : 255;
        palette[3 * i] = OnBlack(entries[i].red, alpha);
        palette[3 * i + 1] = OnBlack(entries[i].green, alpha);
        palette[3 * i + 2] = OnBlack(entries[i].blue, alpha);
    }
}

// Asks libpng for 8-bit samples: palette indices one a byte, everything
// else as RGB, with an alpha channel when the file has transparency.
static void SetPngTransforms(png_structp png, png_infop info)
{
    int colourType = png_get_color_type(png, info);
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        png_set_packing(png);
    } else {
        png_set_expand(png);
        png_set_scale_16(png);
        png_set_gray_to_rgb(png);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
}

// Lays the RGBA rows on black, in place, into packed RGB.
static void CompositeRgba(std::vector<unsigned char>* pixels, size_t count)
{
    unsigned char* data = pixels->data();
    for (size_t n = 0; n < count; ++n) {
        const unsigned char* in = data + 4 * n;
        unsigned char alpha = in[3];
        unsigned char red = OnBlack(in[0], alpha), green = OnBlack(in[1], alpha),
                      blue = OnBlack(in[2], alpha);
        data[3 * n] = red;
        data[3 * n + 1] = green;
        data[3 * n + 2] = blue;
    }
    pixels->resize(3 * count);
}

// The size a PNG claims, from its IHDR chunk, which must come first: known
// before libpng reads further (a tiny file claiming a huge picture is
// refused for its size, not for what it lacks).
static bool CheckPngSize(const unsigned char* bytes, size_t size, std::string* problem)
{
    if (size < 24 || memcmp(bytes + 12, "IHDR", 4) != 0) {
        return true;
    }
    unsigned long long width = png_get_uint_32(bytes + 16), height = png_get_uint_32(bytes + 20);
    return CheckImageSize(width, height, problem);
}

// libpng's report as the user's sentence. A critical chunk it does not know
// ("XXXX: unhandled critical chunk") is an extension of the format, not damage.
static std::string PngProblem(const PngSource& source)
{
    if (source.truncated) {
        return "file is truncated";
    }
    const char* unknown = strstr(source.message, ": unhandled critical chunk");
    if (unknown && unknown - source.message == 4) {
        return UnsupportedPicture("a PNG with the critical chunk " + std::string(source.message, 4));
    }
    return std::string("PNG file is damaged (") + source.message + ")";
}

// The PNG through libpng: palette images as indices, the rest as RGB on black.
static bool DecodePng(const unsigned char* bytes, size_t size, DecodedImage* image, std::string* problem)
{
    if (!CheckPngSize(bytes, size, problem)) {
        return false;
    }
    PngSource source = {bytes, size, 0, false, ""};
    std::vector<png_bytep> rows;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, PngError, PngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        *problem = "out of memory";
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        *problem = PngProblem(source);
        return false;
    }
    png_set_read_fn(png, &source, PngRead);
    // libpng's own bound as well, for an IHDR the check above did not see.
    png_set_user_limits(png, MAX_IMAGE_SIDE, MAX_IMAGE_SIDE);
    png_read_info(png, info);
    png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    SetPngTransforms(png, info);
    image->width = int(width);
    image->height = int(height);
    image->indexed = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE;
    size_t channels = png_get_channels(png, info);
    size_t rowBytes = png_get_rowbytes(png, info);
    image->pixels.resize(rowBytes * height);
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) {
        rows[y] = image->pixels.data() + y * rowBytes;
    }
    png_read_image(png, rows.data());
    if (image->indexed) {
        CopyPngPalette(png, info, image->palette);
    } else if (channels == 4) {
        CompositeRgba(&image->pixels, size_t(width) * height);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// libjpeg's fatal errors: keep the text, jump back to the decoder.
static void JpegError(j_common_ptr jpeg)
{
    JpegErrors* errors = reinterpret_cast<JpegErrors*>(jpeg->err);
    jpeg->err->format_message(jpeg, errors->message);
    longjmp(errors->jump, 1);
}

// True for the warnings that say the picture's data is missing or
// corrupt: libjpeg goes on with grey or made-up blocks in its place, a
// picture that is not the file's. The others leave every pixel decoded: an
// unknown JFIF revision or Adobe transform, odd scan parameters, an ICC
// marker not read, and bytes skipped before a marker (padding some
// writers leave before the end; a baseline file's end is never read here).
static bool IsDataWarning(int code)
{
    switch (code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_BOGUS_PROGRESSION:
        return true;
    default:
        return false;
    }
}

// A warning (level -1) about the picture's data ends the decoding there, as
// an error does: nothing more is decoded, or allocated, for a picture that
// will be refused. The trace levels are noise.
static void JpegMessage(j_common_ptr jpeg, int level)
{
    JpegErrors* errors = reinterpret_cast<JpegErrors*>(jpeg->err);
    if (level < 0 && IsDataWarning(jpeg->err->msg_code)) {
        errors->truncated = jpeg->err->msg_code == JWRN_JPEG_EOF;
        errors->dataWarning = true;
        jpeg->err->format_message(jpeg, errors->message);
        longjmp(errors->jump, 1);
    }
}

// Refuses files with more scans than any real picture has.
static void JpegProgress(j_common_ptr jpeg)
{
    if (jpeg->is_decompressor) {
        j_decompress_ptr decompress = reinterpret_cast<j_decompress_ptr>(jpeg);
        if (decompress->input_scan_number > MAX_JPEG_SCANS) {
            JpegErrors* errors = reinterpret_cast<JpegErrors*>(jpeg->err);
            snprintf(errors->message, sizeof errors->message, "more than %d scans", MAX_JPEG_SCANS);
            longjmp(errors->jump, 1);
        }
    }
}

// libjpeg's report as the user's sentence. The library is built for 8-bit
// DCT pictures: a 12-bit one, or a lossless or hierarchical one, is valid
// JPEG it cannot decode; a precision JPEG has no place for is damage.
static std::string JpegProblem(const JpegErrors& errors)
{
    if (errors.truncated) {
        return "file is truncated";
    }
    if (errors.dataWarning && errors.manager.msg_code == JWRN_HIT_MARKER) {
        return std::string("JPEG file is damaged: its picture data ends early (") + errors.message + ")";
    }
    int code = errors.manager.msg_code, parameter = errors.manager.msg_parm.i[0];
    if (code == JERR_BAD_PRECISION && parameter == 12) {
        return UnsupportedPicture("a 12-bit JPEG");
    }
    if (code == JERR_SOF_UNSUPPORTED && (parameter == 0xC3 || parameter == 0xCB)) {
        return UnsupportedPicture("a lossless JPEG");
    }
    if (code == JERR_SOF_UNSUPPORTED && ((parameter >= 0xC5 && parameter <= 0xC7) || parameter >= 0xCD)) {
        return UnsupportedPicture("a hierarchical JPEG");
    }
    if (code == JERR_ARITH_NOTIMPL) {
        return UnsupportedPicture("an arithmetic-coded JPEG");
    }
    return std::string("JPEG file is damaged (") + errors.message + ")";
}

// A row of CMYK inks as RGB, as photo software shows such a file: each
// colour is what its ink and the black leave of white (R = (1 - C)(1 - K)).
// Adobe's programs, which write most CMYK JPEGs and mark them so, store
// the inks inverted (255 is no ink); other files store them as they are.
static void InksToRgb(const unsigned char* inks, size_t width, bool inverted, unsigned char* rgb)
{
    for (size_t x = 0; x < width; ++x) {
        const unsigned char* ink = inks + 4 * x;
        unsigned left[4];
        for (int i = 0; i < 4; ++i) {
            left[i] = inverted ? ink[i] : 255u - ink[i];
        }
        for (int i = 0; i < 3; ++i) {
            rgb[3 * x + i] = static_cast<unsigned char>((left[i] * left[3] + 127) / 255);
        }
    }
}

// The JPEG through libjpeg-turbo as RGB: grey, colour and CMYK ones.
static bool DecodeJpeg(const unsigned char* bytes, size_t size, DecodedImage* image, std::string* problem)
{
    jpeg_decompress_struct jpeg;
    JpegErrors errors;
    jpeg_progress_mgr progress;
    volatile bool refused = false;
    // Made before the jump point, so that a jump back out of the decoder
    // still frees it.
    std::vector<unsigned char> inks;
    jpeg.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = JpegError;
    errors.manager.emit_message = JpegMessage;
    errors.truncated = false;
    errors.dataWarning = false;
    errors.message[0] = '\0';
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&jpeg);
        if (!refused) {
            *problem = JpegProblem(errors);
        }
        return false;
    }
    jpeg_create_decompress(&jpeg);
    progress.progress_monitor = JpegProgress;
    jpeg.progress = &progress;
    jpeg_mem_src(&jpeg, bytes, static_cast<unsigned long>(size));
    jpeg_read_header(&jpeg, TRUE);
    if (!CheckImageSize(jpeg.image_width, jpeg.image_height, problem)) {
        refused = true;
        ERREXIT(&jpeg, JERR_EMPTY_IMAGE);
    }
    // Print and photo software write CMYK (and YCCK) JPEGs; libjpeg-turbo
    // gives their four inks, turned into RGB below.
    bool cmyk = jpeg.jpeg_color_space == JCS_CMYK || jpeg.jpeg_color_space == JCS_YCCK;
    jpeg.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&jpeg);
    image->width = int(jpeg.output_width);
    image->height = int(jpeg.output_height);
    image->indexed = false;
    size_t rowBytes = size_t(jpeg.output_width) * 3;
    inks.resize(cmyk ? size_t(jpeg.output_width) * 4 : 0);
    // Reserved whole but grown a row at a time: memory is taken only for the
    // rows decoded, so a huge header over a few blocks of data is refused
    // at the first missing block without the memory its size would take.
    image->pixels.reserve(rowBytes * jpeg.output_height);
    while (jpeg.output_scanline < jpeg.output_height) {
        size_t y = jpeg.output_scanline;
        image->pixels.resize(rowBytes * (y + 1));
        JSAMPROW row = cmyk ? inks.data() : image->pixels.data() + y * rowBytes;
        jpeg_read_scanlines(&jpeg, &row, 1);
        if (cmyk) {
            InksToRgb(inks.data(), jpeg.output_width, jpeg.saw_Adobe_marker != 0,
                      image->pixels.data() + y * rowBytes);
        }
    }
    jpeg_destroy_decompress(&jpeg);
    return true;
}

// True when the bytes so far are the start of the signature (a file too
// short to tell is a truncated one of that kind).
static bool StartsLike(const unsigned char* bytes, size_t size, const unsigned char* signature, size_t length)
{
    size_t compared = size < length ? size : length;
    return memcmp(bytes, signature, compared) == 0;
}

// The loader's refusal of a BMP as the user's sentence: the loader's box
// text and its cause, as check gives them.
static std::string BitmapProblem(const DibFailure& failure)
{
    std::string box = failure.boxText;
    if (box.rfind("Failed to open DIB file", 0) == 0) {
        return "file is truncated";
    }
    if (box == "Out of memory.") {
        return "out of memory";
    }
    const char* kind = box == "Unknown DIB file format."
                           ? "a BMP the program's bitmap loader does not read"
                           : "BMP file is damaged";
    return std::string(kind) + " (\"" + box + "\": " + failure.cause + ")";
}

// A BMP decoded by the program's own loader, as the cube's bitmap is: what
// the program shows, import takes, and refuses what the loader refuses. The
// loader hands the rows bottom first; the picture here is top row first. A
// palettised one then keeps its indices and colour table, which give the
// loader's picture exactly.
static bool DecodeBitmap(const unsigned char* bytes, size_t size, DecodedImage* image, std::string* problem)
{
    DibFailure failure;
    RgbImage* loaded = LoadDibBytes("", bytes, size, &failure);
    if (!loaded) {
        *problem = BitmapProblem(failure);
        return false;
    }
    image->width = loaded->width;
    image->height = loaded->height;
    image->indexed = false;
    size_t rowBytes = size_t(loaded->width) * 3;
    image->pixels.resize(rowBytes * size_t(loaded->height));
    for (int32_t y = 0; y < loaded->height; ++y) {
        memcpy(&image->pixels[size_t(y) * rowBytes],
               loaded->pixels + size_t(loaded->height - 1 - y) * rowBytes, rowBytes);
    }
    free(loaded->pixels);
    free(loaded);
    KeepBitmapIndices(bytes, size, image);
    return true;
}

namespace {

// A kind of picture told by its first bytes, how many bytes tell it, and
// its decoder.
struct PictureKind {
    bool (*startsLike)(const unsigned char* bytes, size_t size);
    size_t signatureBytes;
    bool (*decode)(const unsigned char* bytes, size_t size, DecodedImage* image, std::string* problem);
};

}  // namespace

static bool StartsLikePng(const unsigned char* bytes, size_t size)
{
    return StartsLike(bytes, size, PNG_SIGNATURE, sizeof PNG_SIGNATURE);
}

static bool StartsLikeJpeg(const unsigned char* bytes, size_t size)
{
    return StartsLike(bytes, size, JPEG_SIGNATURE, sizeof JPEG_SIGNATURE);
}

static bool StartsLikeBmp(const unsigned char* bytes, size_t size)
{
    return StartsLike(bytes, size, BMP_SIGNATURE, sizeof BMP_SIGNATURE);
}

// The kinds with a signature, in the order they are tried; TGA, which has
// none, comes after them and after the formats named but not read.
static const PictureKind SIGNED_KINDS[] = {
    {StartsLikePng, sizeof PNG_SIGNATURE, DecodePng},
    {StartsLikeJpeg, sizeof JPEG_SIGNATURE, DecodeJpeg},
    {StartsLikeBmp, sizeof BMP_SIGNATURE, DecodeBitmap},
    {StartsLikeGif, 6, DecodeGif},
    {StartsLikePcx, 3, DecodePcx},
    {StartsLikeIff, 4, DecodeIff},
};

// The decoder for the bytes, or nullptr with *problem saying what the file is.
static const PictureKind* KindOf(const unsigned char* bytes, size_t size, std::string* problem)
{
    for (const PictureKind& kind : SIGNED_KINDS) {
        if (kind.startsLike(bytes, size)) {
            return &kind;
        }
    }
    if (const char* other = OtherFormatOf(bytes, size)) {
        *problem = UnsupportedPicture(other);
        return nullptr;
    }
    static const PictureKind TGA = {LooksLikeTga, 0, DecodeTga};
    if (LooksLikeTga(bytes, size)) {
        return &TGA;
    }
    *problem = "not a PNG, JPEG, BMP, GIF, PCX, TGA or LBM file: save it as a plain PNG in a picture program "
               "and import that";
    return nullptr;
}

// Tells the kind by the first bytes and hands the bytes to its decoder.
bool DecodeImageBytes(const unsigned char* bytes, size_t size, DecodedImage* image, std::string* problem)
{
    *image = DecodedImage();
    if (size == 0) {
        *problem = "file is empty";
        return false;
    }
    const PictureKind* kind = KindOf(bytes, size, problem);
    if (!kind) {
        return false;
    }
    if (size < kind->signatureBytes) {
        *problem = "file is truncated";
        return false;
    }
    bool decoded = kind->decode(bytes, size, image, problem);
    if (!decoded) {
        *image = DecodedImage();
    }
    return decoded;
}

// The whole file into memory first, by the input's rules: the decoders,
// the bitmap loader among them, read from there, as the fuzz target feeds
// them; the file is opened once.
bool ReadImageFile(const char* path, DecodedImage* image, std::string* problem)
{
    *image = DecodedImage();
    std::vector<unsigned char> bytes;
    if (!ReadInputFile(path, &bytes, problem)) {
        return false;
    }
    return DecodeImageBytes(bytes.data(), bytes.size(), image, problem);
}

// Indices expanded through the palette; RGB as it is.
std::vector<unsigned char> ImageAsRgb(const DecodedImage& image)
{
    if (!image.indexed) {
        return image.pixels;
    }
    std::vector<unsigned char> rgb(image.pixels.size() * 3);
    for (size_t n = 0; n < image.pixels.size(); ++n) {
        memcpy(&rgb[3 * n], &image.palette[3 * size_t(image.pixels[n])], 3);
    }
    return rgb;
}
