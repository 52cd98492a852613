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
#include <png.h>

#include "screen/decoder.h"
#include "screen/screen_buffer.h"

extern char** environ;

std::vector<unsigned char> BytesOf(const std::string& path)
{
    std::vector<unsigned char> bytes;
    if (!ReadBytes(path, &bytes)) {
        bytes.clear();
    }
    return bytes;
}

std::vector<unsigned char> PictureBytesOf(const std::string& path)
{
    std::vector<unsigned char> bytes = BytesOf(path);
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
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        pid_t done = waitpid(pid, waited, WNOHANG);
        if (done == pid) {
            return true;
        }
        if (done < 0) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    kill(pid, SIGKILL);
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
        std::string name = change.substr(0, change.find('='));
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [&](const std::string& entry) {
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

ToolRun RunTool(const std::vector<std::string>& arguments, int seconds, const std::vector<std::string>& environment,
                const char* outputTo)
{
    ToolRun run = {-1, "", "", false};
    char outPath[] = "/tmp/orvessa-tool-out-XXXXXX";
    char errPath[] = "/tmp/orvessa-tool-err-XXXXXX";
    int out = mkstemp(outPath), err = mkstemp(errPath);
    if (outputTo != nullptr && out >= 0) {
        close(out);
        unlink(outPath);
        out = open(outputTo, O_WRONLY);
    }
    std::vector<std::string> all = {ORVESSA_DATA_BINARY};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : all) {
        argv.push_back(&argument[0]);
    }
    argv.push_back(nullptr);
    std::vector<std::string> entries = ChangedEnvironment(environment);
    std::vector<char*> envp;
    for (std::string& entry : entries) {
        envp.push_back(&entry[0]);
    }
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out, 1);
    posix_spawn_file_actions_adddup2(&actions, err, 2);
    pid_t pid = 0;
    int waited = 0;
    if (out >= 0 && err >= 0 && posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
        run.endedInTime = WaitWithin(pid, seconds, &waited);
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
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> entries;
    for (size_t i = 0; i + 2 < palette.size(); i += 3) {
        entries.push_back({palette[i], palette[i + 1], palette[i + 2]});
    }
    if (!entries.empty()) {
        png_set_PLTE(png, info, entries.data(), int(entries.size()));
    }
    if (!alphas.empty()) {
        png_set_tRNS(png, info, alphas.data(), int(alphas.size()), nullptr);
    }
    size_t rowBytes = samples.size() / size_t(height);
    for (int y = 0; y < height; ++y) {
        rows[y] = const_cast<png_bytep>(samples.data() + size_t(y) * rowBytes);
    }
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return fclose(file) == 0;
}

// libjpeg with its defaults and the quality given.
bool WriteTestCmykJpeg(const std::string& path, int width, int height, const std::vector<unsigned char>& samples,
                       bool ycck, bool adobeMarker)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (!file) {
        return false;
    }
    jpeg_compress_struct jpeg;
    jpeg_error_mgr errors;
    jpeg.err = jpeg_std_error(&errors);
    jpeg_create_compress(&jpeg);
    jpeg_stdio_dest(&jpeg, file);
    jpeg.image_width = JDIMENSION(width);
    jpeg.image_height = JDIMENSION(height);
    jpeg.input_components = 4;
    jpeg.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&jpeg);
    jpeg_set_colorspace(&jpeg, ycck ? JCS_YCCK : JCS_CMYK);
    jpeg.write_Adobe_marker = adobeMarker ? TRUE : FALSE;
    jpeg_set_quality(&jpeg, 100, TRUE);
    jpeg_start_compress(&jpeg, TRUE);
    while (jpeg.next_scanline < jpeg.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(samples.data() + size_t(jpeg.next_scanline) * width * 4);
        jpeg_write_scanlines(&jpeg, &row, 1);
    }
    jpeg_finish_compress(&jpeg);
    jpeg_destroy_compress(&jpeg);
    return fclose(file) == 0;
}

bool WriteTestJpeg(const std::string& path, int width, int height, const std::vector<unsigned char>& rgb,
                   int quality, bool progressive, int restartRows)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (!file) {
        return false;
    }
    jpeg_compress_struct jpeg;
    jpeg_error_mgr errors;
    jpeg.err = jpeg_std_error(&errors);
    jpeg_create_compress(&jpeg);
    jpeg_stdio_dest(&jpeg, file);
    jpeg.image_width = JDIMENSION(width);
    jpeg.image_height = JDIMENSION(height);
    jpeg.input_components = 3;
    jpeg.in_color_space = JCS_RGB;
    jpeg_set_defaults(&jpeg);
    jpeg_set_quality(&jpeg, quality, TRUE);
    if (progressive) {
        jpeg_simple_progression(&jpeg);
    }
    jpeg.restart_in_rows = restartRows;
    jpeg_start_compress(&jpeg, TRUE);
    while (jpeg.next_scanline < jpeg.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb.data() + size_t(jpeg.next_scanline) * width * 3);
        jpeg_write_scanlines(&jpeg, &row, 1);
    }
    jpeg_finish_compress(&jpeg);
    jpeg_destroy_compress(&jpeg);
    return fclose(file) == 0;
}
