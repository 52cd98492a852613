// The tool run as a child process with its two output streams apart, and
// the test pictures written through the libraries.
#include "tool_support.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <thread>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <jpeglib.h>
#include <gif_lib.h>
#include <png.h>

#include "screen/decoder.h"
#include "tests/support/bitmaps/bitmap_file.h"
#include "screen/screen_buffer.h"

// POSIX defines this variable but leaves its declaration to the program.
extern char** environ;

// A file that cannot be read and an empty one both come back as no bytes, so a caller that must
// tell them apart has to check for the file itself.
std::vector<unsigned char> BytesOf(const std::string& path)
{
    std::vector<unsigned char> bytes;
    if (!ReadBytes(path, &bytes)) {
        // Drops whatever a failed read may have left, so that a partial file is not taken for
        // content.
        bytes.clear();
    }
    return bytes;
}

// Cuts a file to the length of its picture data, so that bytes after it do not count in a
// comparison. A shorter file keeps its length: it is not padded here, unlike in ExpandPair.
std::vector<unsigned char> PictureBytesOf(const std::string& path)
{
    std::vector<unsigned char> bytes = BytesOf(path);
    // The size test comes first because size() - 4 would wrap around for a shorter path. Every
    // name without the .chk ending is measured as a colour map.
    bool indexFile = path.size() > 4 && path.compare(path.size() - 4, 4, ".chk") == 0;
    size_t picture = indexFile ? SCREEN_PIXELS : COLOUR_MAP_BYTES;
    if (bytes.size() > picture) {
        bytes.resize(picture);
    }
    return bytes;
}

// Waits for the child until the deadline, then kills it; true when it ended by itself.
static bool WaitWithin(pid_t pid, int seconds, int* waited)
{
    // The steady clock keeps the time limit right when the system's time is set during the wait.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        // With WNOHANG the call returns 0 while the child still runs, which leads to the short
        // sleep and another look.
        pid_t done = waitpid(pid, waited, WNOHANG);
        if (done == pid) {
            return true;
        }
        if (done < 0) {
            // There is no child to collect when waitpid fails, so the wait ends at once and counts
            // as not ended by itself.
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    kill(pid, SIGKILL);
    // The killed child must still be collected, or it would stay behind as a zombie. This call may
    // block, but SIGKILL cannot be caught or ignored.
    waitpid(pid, waited, 0);
    return false;
}

// This process's environment with the changes applied, as "NAME=value" entries.
static std::vector<std::string> ChangedEnvironment(const std::vector<std::string>& changes)
{
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry) {
        entries.push_back(*entry);
    }
    for (const std::string& change : changes) {
        // A change without '=' is a bare name, since substr then takes the whole string. It
        // removes the variable and adds nothing. Changes apply in order, so the last one for a
        // name wins.
        std::string name = change.substr(0, change.find('='));
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [&](const std::string& entry) {
                                         // The '=' is part of the comparison so that only the
                                         // exact name matches: a change to LANG compares the five
                                         // characters "LANG=" and leaves LANGUAGE=... alone.
                                         return entry.compare(0, name.size() + 1, name + "=") == 0;
                                     }),
                      entries.end());
        if (change.find('=') != std::string::npos) {
            entries.push_back(change);
        }
    }
    return entries;
}

// Standard output and error go to files of their own, read once it ends.
const char* DataToolPath()
{
    return ORVESSA_DATA_BINARY;
}

// Runs the tool to its end or to the time limit and collects what it wrote. Without outputTo,
// standard output is captured in a temporary file; with it, the output goes to that path and
// run.out stays empty. Files rather than pipes mean that a tool with much to say cannot block on a
// full pipe while this process only waits.
ToolRun RunTool(const std::vector<std::string>& arguments, int seconds, const std::vector<std::string>& environment,
                const char* outputTo)
{
    // A status of -1 stays for a tool that did not start, ran out of time or was ended by a
    // signal. Only in the last case is endedInTime true.
    ToolRun run = {-1, "", "", false};
    char outPath[] = "/tmp/orvessa-tool-out-XXXXXX";
    char errPath[] = "/tmp/orvessa-tool-err-XXXXXX";
    int out = mkstemp(outPath), err = mkstemp(errPath);
    if (outputTo != nullptr && out >= 0) {
        close(out);
        unlink(outPath);
        // Opened without O_CREAT, so the target must already exist, as a device does.
        out = open(outputTo, O_WRONLY);
    }
    std::vector<std::string> all = {ORVESSA_DATA_BINARY};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : all) {
        // The pointers lead into the strings of all, so that vector must not grow or change until
        // the spawn is done. The same holds for entries and envp below.
        argv.push_back(&argument[0]);
    }
    // Both arrays must end with a null pointer, which is how posix_spawn finds their length.
    argv.push_back(nullptr);
    std::vector<std::string> entries = ChangedEnvironment(environment);
    std::vector<char*> envp;
    for (std::string& entry : entries) {
        envp.push_back(&entry[0]);
    }
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These run in the child before the tool starts, so this process keeps its own standard output
    // and error.
    posix_spawn_file_actions_adddup2(&actions, out, 1);
    posix_spawn_file_actions_adddup2(&actions, err, 2);
    pid_t pid = 0;
    int waited = 0;
    // posix_spawn takes argv[0] as a path and does not search PATH. Its result is an error number,
    // with 0 for success.
    if (out >= 0 && err >= 0 && posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
        run.endedInTime = WaitWithin(pid, seconds, &waited);
        // A child ended by a signal has no exit code, so WEXITSTATUS may be asked only after
        // WIFEXITED.
        if (run.endedInTime && WIFEXITED(waited)) {
            run.status = WEXITSTATUS(waited);
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    // What went elsewhere is not read back (a device may never end).
    std::vector<unsigned char> outBytes = outputTo ? std::vector<unsigned char>() : BytesOf(outPath);
    std::vector<unsigned char> errBytes = BytesOf(errPath);
    run.out.assign(outBytes.begin(), outBytes.end());
    run.err.assign(errBytes.begin(), errBytes.end());
    close(out);
    close(err);
    // With outputTo given, the temporary file was already removed before the spawn.
    if (outputTo == nullptr) {
        unlink(outPath);
    }
    unlink(errPath);
    return run;
}

// Short or missing files padded with zeros, as the program pads them.
std::vector<unsigned char> ExpandPair(const std::string& base)
{
    std::vector<unsigned char> indices = BytesOf(base + ".chk"), colourMap = BytesOf(base + ".cma");
    // A missing file arrives here as no bytes and becomes all zeros. Resizing also cuts off
    // anything beyond the picture, so ExpandIndexedPixels gets buffers of exactly the expected
    // sizes.
    indices.resize(SCREEN_PIXELS);
    colourMap.resize(COLOUR_MAP_BYTES);
    std::vector<unsigned char> rgb(SCREEN_IMAGE_BYTES);
    ExpandIndexedPixels(indices.data(), colourMap.data(), rgb.data());
    return rgb;
}

// libpng with its defaults, as an image program would write the file.
bool WriteTestPng(const std::string& path, int width, int height, int colourType,
                  const std::vector<unsigned char>& samples, const std::vector<unsigned char>& palette,
                  const std::vector<unsigned char>& alphas)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (!file) {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows(height);
    // No error handlers were passed at creation, so libpng reports a failure by jumping back here
    // with a value other than 0. This branch then frees its structures and closes the file.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> entries;
    // The palette is red, green, blue triples; the bound i + 2 leaves out an incomplete last one.
    // Seven bytes give two entries.
    for (size_t i = 0; i + 2 < palette.size(); i += 3) {
        entries.push_back({palette[i], palette[i + 1], palette[i + 2]});
    }
    if (!entries.empty()) {
        png_set_PLTE(png, info, entries.data(), int(entries.size()));
    }
    if (!alphas.empty()) {
        // For a palette picture these are the alphas of the entries in order, and entries beyond
        // the end of the list count as opaque. Palette and alphas must both be set before
        // png_write_info, which writes their chunks.
        png_set_tRNS(png, info, alphas.data(), int(alphas.size()), nullptr);
    }
    // The row length follows from the samples, so one path serves every colour type: 24 bytes for
    // 4 x 2 pixels give rows of 12, which is RGB. The height must not be 0, and the samples must
    // fill whole rows.
    size_t rowBytes = samples.size() / size_t(height);
    for (int y = 0; y < height; ++y) {
        rows[y] = const_cast<png_bytep>(samples.data() + size_t(y) * rowBytes);
    }
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may reach the disk only on closing, so a failure here also means that the
    // file was not written whole.
    return fclose(file) == 0;
}

// What a test JPEG is made with beyond its samples: the colour spaces in
// and in the file, and the choices of the encoder.
struct JpegSettings {
    // Bytes per pixel in the samples; it has to agree with the input colour space.
    int components;
    J_COLOR_SPACE input;
    J_COLOR_SPACE stored;  // JCS_UNKNOWN: the default for the input
    // Read only when stored names a colour space; with JCS_UNKNOWN the encoder's own choice
    // stands.
    bool adobeMarker;
    int quality;
    bool progressive;
    // MCU rows between restart markers; 0 writes none.
    int restartRows;
};

// One writer for every test JPEG: the samples, top row first, as settings say.
static bool WriteJpeg(const std::string& path, int width, int height, const std::vector<unsigned char>& samples,
                      const JpegSettings& settings)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (!file) {
        return false;
    }
    jpeg_compress_struct jpeg;
    jpeg_error_mgr errors;
    // The error handlers must be in place before jpeg_create_compress, which can already report
    // through them.
    jpeg.err = jpeg_std_error(&errors);
    jpeg_create_compress(&jpeg);
    jpeg_stdio_dest(&jpeg, file);
    jpeg.image_width = JDIMENSION(width);
    jpeg.image_height = JDIMENSION(height);
    jpeg.input_components = settings.components;
    jpeg.in_color_space = settings.input;
    // Needs the input colour space set above, and resets the other encoder parameters, so every
    // choice of the settings has to come after it.
    jpeg_set_defaults(&jpeg);
    if (settings.stored != JCS_UNKNOWN) {
        jpeg_set_colorspace(&jpeg, settings.stored);
        // jpeg_set_colorspace sets this flag itself, so the test's choice holds only when made
        // after that call.
        jpeg.write_Adobe_marker = settings.adobeMarker ? TRUE : FALSE;
    }
    jpeg_set_quality(&jpeg, settings.quality, TRUE);
    if (settings.progressive) {
        // The scan script is built from the components and the stored colour space, so this must
        // follow jpeg_set_colorspace.
        jpeg_simple_progression(&jpeg);
    }
    jpeg.restart_in_rows = settings.restartRows;
    jpeg_start_compress(&jpeg, TRUE);
    size_t rowBytes = size_t(width) * size_t(settings.components);
    // jpeg_write_scanlines advances next_scanline itself, which is what ends this loop.
    while (jpeg.next_scanline < jpeg.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(samples.data() + size_t(jpeg.next_scanline) * rowBytes);
        jpeg_write_scanlines(&jpeg, &row, 1);
    }
    jpeg_finish_compress(&jpeg);
    jpeg_destroy_compress(&jpeg);
    return fclose(file) == 0;
}

bool WriteTestCmykJpeg(const std::string& path, int width, int height, const std::vector<unsigned char>& samples,
                       bool ycck, bool adobeMarker)
{
    // The samples are CMYK in both cases; with ycck the library converts them as it writes.
    // Quality 100 keeps the loss from quantisation small.
    return WriteJpeg(path, width, height, samples,
                     {4, JCS_CMYK, ycck ? JCS_YCCK : JCS_CMYK, adobeMarker, 100, false, 0});
}

bool WriteTestJpeg(const std::string& path, int width, int height, const std::vector<unsigned char>& rgb,
                   int quality, bool progressive, int restartRows)
{
    // JCS_UNKNOWN keeps libjpeg's default for RGB input, which is YCbCr, and the false after it is
    // then not read.
    return WriteJpeg(path, width, height, rgb, {3, JCS_RGB, JCS_UNKNOWN, false, quality, progressive, restartRows});
}

// The writers of the indexed formats: each lays out its format's bytes as
// a paint program of the time wrote them.

// Little-endian and big-endian fields.
static void PutLe16(std::vector<unsigned char>* out, unsigned value)
{
    // The cast keeps the low eight bits: 320, or 0x0140, is stored as 0x40 0x01.
    out->push_back(static_cast<unsigned char>(value));
    out->push_back(static_cast<unsigned char>(value >> 8));
}

static void PutBe16(std::vector<unsigned char>* out, unsigned value)
{
    out->push_back(static_cast<unsigned char>(value >> 8));
    out->push_back(static_cast<unsigned char>(value));
}

static void PutBe32(std::vector<unsigned char>* out, uint32_t value)
{
    PutBe16(out, value >> 16);
    PutBe16(out, value & 0xFFFF);
}

// giflib's output into a byte string.
static int AppendGifBytes(GifFileType* gif, const GifByteType* bytes, int length)
{
    // UserData is the pointer given to EGifOpen, so that byte vector must outlive the GIF handle.
    // Returning the full length tells giflib that everything was taken.
    std::vector<unsigned char>* out = static_cast<std::vector<unsigned char>*>(gif->UserData);
    out->insert(out->end(), bytes, bytes + length);
    return length;
}

// The picture's rows in the order the frame stores them.
static std::vector<int> GifRowOrder(int height, bool interlaced)
{
    std::vector<int> rows;
    // Each pass fills rows between those of the passes before it. Ten rows are stored as 0 8, 4, 2
    // 6, 1 3 5 7 9. A pass that starts beyond the last row adds nothing.
    static const int START[4] = {0, 4, 2, 1}, STEP[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < (interlaced ? 4 : 1); ++pass) {
        for (int y = interlaced ? START[pass] : 0; y < height; y += interlaced ? STEP[pass] : 1) {
            rows.push_back(y);
        }
    }
    return rows;
}

// Builds the GIF in memory and writes the file only if every step succeeded. After a failure the
// remaining steps are skipped through written, but the handle and the map are still released.
bool WriteTestGif(const std::string& path, const IndexedPicture& picture, const GifLayout& layout)
{
    std::vector<unsigned char> bytes;
    int error = 0;
    GifFileType* gif = EGifOpen(&bytes, AppendGifBytes, &error);
    if (!gif) {
        return false;
    }
    int count = int(picture.colours.size() / 3);
    std::vector<GifColorType> colours(count);
    for (int i = 0; i < count; ++i) {
        colours[i] = {picture.colours[3 * i], picture.colours[3 * i + 1], picture.colours[3 * i + 2]};
    }
    // giflib makes a map only for a power of two of colours and returns null for other counts, so
    // the picture must bring 2, 4, 8 and so on up to 256.
    ColorMapObject* map = GifMakeMapObject(count, colours.data());
    // The graphics control extension below belongs to GIF89a, so that version is asked for before
    // the header is written.
    EGifSetGifVersion(gif, true);
    bool written = map && EGifPutScreenDesc(gif, layout.screenWidth, layout.screenHeight, 8, layout.background,
                                            layout.localMap ? nullptr : map) == GIF_OK;
    // A negative index means no transparent colour. The extension applies to the image that
    // follows it, so it has to come before the image descriptor.
    if (written && layout.transparent >= 0) {
        GraphicsControlBlock control = {DISPOSAL_UNSPECIFIED, false, 0, layout.transparent};
        GifByteType block[4];
        EGifGCBToExtension(&control, block);
        written = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, block) == GIF_OK;
    }
    written = written && EGifPutImageDesc(gif, layout.left, layout.top, picture.width, picture.height,
                                          layout.interlaced, layout.localMap ? map : nullptr) == GIF_OK;
    std::vector<unsigned char> row(picture.width);
    // The interlace flag only marks the file; giflib does not reorder lines, so they must be
    // handed over in stored order.
    for (int y : GifRowOrder(picture.height, layout.interlaced)) {
        std::copy_n(&picture.indices[size_t(y) * picture.width], picture.width, row.begin());
        written = written && EGifPutLine(gif, row.data(), picture.width) == GIF_OK;
    }
    // The close stands before written in the condition so that it runs after a failure too. It
    // writes the trailer and frees the handle.
    written = EGifCloseFile(gif, &error) == GIF_OK && written;
    GifFreeMapObject(map);
    return written && WriteBytes(path, bytes);
}

// PCX's run-length code: runs of up to 63 as 0xC0 + count and the byte; a
// single byte below 0xC0 as itself.
static void EncodePcxRow(const std::vector<unsigned char>& row, std::vector<unsigned char>* out)
{
    for (size_t x = 0; x < row.size();) {
        size_t run = 1;
        while (x + run < row.size() && run < 63 && row[x + run] == row[x]) {
            ++run;
        }
        // A lone byte from 0xC0 up would be read as a count, so it gets a count of 1: 0xC5 becomes
        // 0xC1 0xC5. Three bytes of 7 become 0xC3 0x07.
        if (run > 1 || row[x] >= 0xC0) {
            out->push_back(static_cast<unsigned char>(0xC0 | run));
        }
        out->push_back(row[x]);
        x += run;
    }
}

std::vector<unsigned char> MakeTestPcx(const IndexedPicture& picture, int bits, int planes)
{
    // Each plane's row is rounded up to an even number of bytes: 17 pixels of 1 bit take 4 bytes,
    // 5 pixels of 8 bits take 6.
    size_t bytesPerLine = (size_t(picture.width) * bits + 15) / 16 * 2;
    std::vector<unsigned char> file = {0x0A, 5, 1, static_cast<unsigned char>(bits)};
    // The picture's limits are stored as first and last coordinates, inclusive, hence the width
    // and height less one.
    for (unsigned field : {0u, 0u, unsigned(picture.width - 1), unsigned(picture.height - 1), 72u, 72u}) {
        PutLe16(&file, field);
    }
    std::vector<unsigned char> header(48, 0);
    std::copy_n(picture.colours.begin(), std::min<size_t>(48, picture.colours.size()), header.begin());
    // The header has room for 16 colours, enough for up to 4 bits per pixel. Otherwise its 48
    // bytes stay zero, so that the fields after them keep their places.
    if (bits * planes <= 4) {
        file.insert(file.end(), header.begin(), header.end());
    } else {
        file.resize(file.size() + 48, 0);
    }
    file.push_back(0);
    file.push_back(static_cast<unsigned char>(planes));
    PutLe16(&file, unsigned(bytesPerLine));
    PutLe16(&file, 1);
    // Pads the 70 bytes written so far to the fixed header length; the pixel data must start at
    // byte 128.
    file.resize(128, 0);
    for (int y = 0; y < picture.height; ++y) {
        std::vector<unsigned char> row(bytesPerLine * planes, 0);
        for (int x = 0; x < picture.width; ++x) {
            unsigned index = picture.indices[size_t(y) * picture.width + x];
            if (bits == 8) {
                row[x] = static_cast<unsigned char>(index);
            } else if (bits == 4) {
                // The left pixel of a pair takes the high half: indices 3 and 10 make 0x3A.
                row[x / 2] |= static_cast<unsigned char>(index << ((x & 1) ? 0 : 4));
            } else {
                for (int plane = 0; plane < planes; ++plane) {
                    // Plane n holds bit n of each index, the leftmost pixel in the highest bit.
                    // Index 5 at x = 9 sets 0x40 in the second byte of planes 0 and 2.
                    row[plane * bytesPerLine + x / 8] |= static_cast<unsigned char>(((index >> plane) & 1) << (7 - x % 8));
                }
            }
        }
        // All planes of a row are encoded in one go, so a run may pass from one plane into the
        // next, but never into the next row.
        EncodePcxRow(row, &file);
    }
    if (bits == 8) {
        file.push_back(0x0C);
        // The map after the pixels always has 256 entries, with unused ones black. The picture may
        // bring no more than that, as the copy fills this fixed buffer.
        std::vector<unsigned char> colours(768, 0);
        std::copy(picture.colours.begin(), picture.colours.end(), colours.begin());
        file.insert(file.end(), colours.begin(), colours.end());
    }
    return file;
}

// ByteRun1: repeats of 3 to 128 bytes as 1 - count and the byte, the rest
// in literal runs of up to 128 as count - 1 and the bytes.
static void EncodeByteRun(const std::vector<unsigned char>& row, std::vector<unsigned char>* out)
{
    for (size_t x = 0; x < row.size();) {
        size_t run = 1;
        while (x + run < row.size() && run < 128 && row[x + run] == row[x]) {
            ++run;
        }
        // A pair costs two bytes as a repeat too, so it is left to the literal run and does not
        // break it up.
        if (run >= 3) {
            // Five equal bytes give -4, stored as 0xFC. The limit of 128 gives -127, so the code
            // -128, which stands for no operation, is never written.
            out->push_back(static_cast<unsigned char>(1 - int(run)));
            out->push_back(row[x]);
            x += run;
            continue;
        }
        size_t literal = 0;
        // Stops before the next three equal bytes, which the outer loop then takes as a repeat. At
        // x itself there are no three, so the literal run has at least one byte and its count
        // cannot go below zero. The bytes 1 2 2 3 become 3 1 2 2 3.
        while (x + literal < row.size() && literal < 128 &&
               !(x + literal + 2 < row.size() && row[x + literal] == row[x + literal + 1] &&
                 row[x + literal] == row[x + literal + 2])) {
            ++literal;
        }
        out->push_back(static_cast<unsigned char>(literal - 1));
        out->insert(out->end(), row.begin() + long(x), row.begin() + long(x + literal));
        x += literal;
    }
}

// A chunk: its id, its length, its data and a pad byte to an even length.
static void PutChunk(std::vector<unsigned char>* out, const char* id, const std::vector<unsigned char>& data)
{
    out->insert(out->end(), id, id + 4);
    // The length leaves out the pad byte: a map of three colours says 9 but takes 10 bytes after
    // this field.
    PutBe32(out, uint32_t(data.size()));
    out->insert(out->end(), data.begin(), data.end());
    if (data.size() & 1) {
        out->push_back(0);
    }
}

// The BODY's rows: each plane's row (ILBM, padded to 16 bits, plane 0 the
// lowest bit, then the mask) or the indices (PBM, padded to an even length).
static std::vector<unsigned char> IffBody(const IndexedPicture& picture, bool pbm, int planes, bool compressed,
                                          bool masked)
{
    std::vector<unsigned char> body;
    size_t planeBytes = pbm ? size_t(picture.width + (picture.width & 1)) : size_t(picture.width + 15) / 16 * 2;
    // The mask is stored as one more plane after those of the index.
    int stored = pbm ? 1 : planes + (masked ? 1 : 0);
    for (int y = 0; y < picture.height; ++y) {
        const unsigned char* indices = &picture.indices[size_t(y) * picture.width];
        for (int plane = 0; plane < stored; ++plane) {
            std::vector<unsigned char> row(planeBytes, 0);
            for (int x = 0; x < picture.width; ++x) {
                if (pbm) {
                    row[x] = indices[x];
                } else if (plane == planes || ((indices[x] >> plane) & 1) != 0) {
                    // In the mask plane every pixel of the picture is set, so nothing is masked
                    // out; the padding bits stay 0.
                    row[x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
                }
            }
            if (compressed) {
                // Each plane's row is compressed on its own, so no run crosses from one into the
                // next.
                EncodeByteRun(row, &body);
            } else {
                body.insert(body.end(), row.begin(), row.end());
            }
        }
    }
    return body;
}

std::vector<unsigned char> MakeTestIff(const IndexedPicture& picture, bool pbm, int planes, bool compressed,
                                       bool masked, uint32_t viewMode)
{
    std::vector<unsigned char> header;
    PutBe16(&header, unsigned(picture.width));
    PutBe16(&header, unsigned(picture.height));
    PutBe32(&header, 0);
    header.insert(header.end(), {static_cast<unsigned char>(planes), static_cast<unsigned char>(masked ? 1 : 0),
                                 static_cast<unsigned char>(compressed ? 1 : 0), 0, 0, 0, 10, 11});
    PutBe16(&header, unsigned(picture.width));
    PutBe16(&header, unsigned(picture.height));
    // The form type is the start of the data, not a chunk, so it counts in the FORM length written
    // at the end.
    std::vector<unsigned char> form = {'P', 'B', 'M', ' '};
    if (!pbm) {
        form = {'I', 'L', 'B', 'M'};
    }
    PutChunk(&form, "BMHD", header);
    PutChunk(&form, "CMAP", picture.colours);
    if (viewMode != 0) {
        std::vector<unsigned char> mode;
        PutBe32(&mode, viewMode);
        PutChunk(&form, "CAMG", mode);
    }
    // The pixels go last, after the chunks a reader needs to make sense of them.
    PutChunk(&form, "BODY", IffBody(picture, pbm, planes, compressed, masked));
    std::vector<unsigned char> file = {'F', 'O', 'R', 'M'};
    // PutChunk keeps every chunk even and the type has four bytes, so the total is even and FORM
    // itself needs no pad byte.
    PutBe32(&file, uint32_t(form.size()));
    file.insert(file.end(), form.begin(), form.end());
    return file;
}

// One map entry as stored: 5-5-5 (15 and 16 bits), BGR or BGRA.
static void PutTgaEntry(std::vector<unsigned char>* out, const unsigned char* rgb, int bits, unsigned char alpha)
{
    if (bits <= 16) {
        // Each colour keeps its upper five bits, and the top bit stays 0 whatever the alpha. Red
        // 255, green 128, blue 0 give 0x7E00, stored as 0x00 0x7E.
        PutLe16(out, unsigned((rgb[0] >> 3) << 10 | (rgb[1] >> 3) << 5 | rgb[2] >> 3));
        return;
    }
    out->insert(out->end(), {rgb[2], rgb[1], rgb[0]});
    if (bits == 32) {
        out->push_back(alpha);
    }
}

// TGA's RLE: runs of up to 128 equal pixels as 0x80 + count - 1, the rest in
// raw packets of up to 128.
static void EncodeTgaRow(const unsigned char* row, int width, std::vector<unsigned char>* out)
{
    for (int x = 0; x < width;) {
        int run = 1;
        while (x + run < width && run < 128 && row[x + run] == row[x]) {
            ++run;
        }
        if (run >= 2) {
            out->insert(out->end(), {static_cast<unsigned char>(0x80 | (run - 1)), row[x]});
            x += run;
            continue;
        }
        int raw = 1;
        // A raw packet ends only once a pixel equals the one before it, so it takes in the first
        // pixel of the run that follows. The pixels 1 2 2 2 become 1 1 2 and then 0x81 2.
        while (x + raw < width && raw < 128 && row[x + raw] != row[x + raw - 1]) {
            ++raw;
        }
        out->push_back(static_cast<unsigned char>(raw - 1));
        out->insert(out->end(), row + x, row + x + raw);
        x += raw;
    }
}

std::vector<unsigned char> MakeTestTga(const IndexedPicture& picture, int entryBits, int mapFirst, bool rle,
                                       bool topFirst, const std::vector<unsigned char>& alphas, int alphaBits)
{
    size_t count = picture.colours.size() / 3;
    const char id[] = "orvessa test";
    // The id is stored without its terminating zero, so its length is one less than the array's:
    // 12.
    std::vector<unsigned char> file = {static_cast<unsigned char>(sizeof id - 1), 1,
                                       static_cast<unsigned char>(rle ? 9 : 1)};
    // The first stored colour belongs to this index. The pixels are written unchanged, so with 16
    // here the picture's indices must already count from 16.
    PutLe16(&file, unsigned(mapFirst));
    PutLe16(&file, unsigned(count));
    file.push_back(static_cast<unsigned char>(entryBits));
    for (unsigned field : {0u, 0u, unsigned(picture.width), unsigned(picture.height)}) {
        PutLe16(&file, field);
    }
    file.push_back(8);
    // 0x20 marks the top row as first and must agree with the row order chosen below; the low bits
    // tell how many alpha bits there are.
    file.push_back(static_cast<unsigned char>((topFirst ? 0x20 : 0) | alphaBits));
    file.insert(file.end(), id, id + sizeof id - 1);
    for (size_t i = 0; i < count; ++i) {
        // Without alphas every entry is opaque; otherwise there must be one for each colour.
        // PutTgaEntry stores it only in 32-bit entries.
        PutTgaEntry(&file, &picture.colours[3 * i], entryBits, alphas.empty() ? 255 : alphas[i]);
    }
    for (int row = 0; row < picture.height; ++row) {
        int y = topFirst ? row : picture.height - 1 - row;
        const unsigned char* indices = &picture.indices[size_t(y) * picture.width];
        if (rle) {
            EncodeTgaRow(indices, picture.width, &file);
        } else {
            file.insert(file.end(), indices, indices + picture.width);
        }
    }
    return file;
}

// BMP's RLE8 and RLE4: runs of up to 255 pixels of one index (RLE4: of one
// byte's two indices), each row ending with 0 0 and the picture with 0 1.
static std::vector<unsigned char> EncodeBitmapRle(const IndexedPicture& picture, int bits)
{
    std::vector<unsigned char> codes;
    // Rows go bottom first, as in an uncompressed BMP.
    for (int y = picture.height - 1; y >= 0; --y) {
        const unsigned char* row = &picture.indices[size_t(y) * picture.width];
        for (int x = 0; x < picture.width;) {
            int run = 1;
            while (x + run < picture.width && run < 255 && row[x + run] == row[x]) {
                ++run;
            }
            // In RLE4 the two halves of the byte alternate along the run, so both hold the same
            // index, which must be below 16: index 5 gives 0x55. Odd run lengths then need no
            // special care.
            unsigned code = bits == 4 ? unsigned(row[x] << 4 | row[x]) : row[x];
            codes.insert(codes.end(), {static_cast<unsigned char>(run), static_cast<unsigned char>(code)});
            x += run;
        }
        codes.insert(codes.end(), {0, 0});
    }
    codes.insert(codes.end(), {0, 1});
    return codes;
}

std::vector<unsigned char> MakeTestIndexedBitmap(const IndexedPicture& picture, int bits, bool rle)
{
    std::vector<unsigned char> pixels;
    if (rle) {
        pixels = EncodeBitmapRle(picture, bits);
    } else {
        // Rows are padded to a multiple of four bytes: 9 pixels of 4 bits are 36 bits and take 8
        // bytes.
        size_t rowBytes = (size_t(picture.width) * bits + 31) / 32 * 4;
        for (int y = picture.height - 1; y >= 0; --y) {
            std::vector<unsigned char> row(rowBytes, 0);
            for (int x = 0; x < picture.width; ++x) {
                unsigned index = picture.indices[size_t(y) * picture.width + x];
                // The leftmost pixel sits in the highest bits. With 4 bits the shifts alternate 4
                // and 0; with 1 bit, x = 10 lands in the second byte, shifted by 5.
                int shift = 8 - bits - (x * bits) % 8;
                row[size_t(x) * bits / 8] |= static_cast<unsigned char>(index << shift);
            }
            pixels.insert(pixels.end(), row.begin(), row.end());
        }
    }
    // These are BMP's codes: 1 for RLE8, 2 for RLE4 and 0 for plain rows, so run-length coding
    // fits only 8 and 4 bits.
    uint32_t compression = rle ? (bits == 8 ? 1 : 2) : 0;
    std::vector<unsigned char> file =
        MakeBitmapFile({40, picture.width, picture.height, uint16_t(bits), compression, {}, 0, picture.colours, pixels});
    // Readers take a count of 0 as the full 2 to the power of bits, so a shorter map must state
    // its real number of entries.
    PatchLe32(&file, BITMAP_COLOURS_USED_OFFSET, uint32_t(picture.colours.size() / 3));
    return file;
}
