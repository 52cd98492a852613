// The BMP loader: every row of the bitmap table gets its verdict (the
// picture as bottom-up packed RGB, or its one message box), and a file is
// read only as far as its headers call for.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "files/dib_loader.h"
#include "platform/win32.h"
#include "tests/support/bitmaps/bitmap_file.h"
#include "tests/support/bitmaps/bitmap_verdicts.h"
#include "tests/support/folders/temp_folder.h"
#include "tests/support/seams/test_seams.h"

namespace {

typedef std::vector<unsigned char> Bytes;

class DibLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = MakeTemporaryFolder("dib");
        ASSERT_FALSE(folder.empty());
        ResetMessageBoxes();
        ClearInjectedFailures();
    }

    void TearDown() override
    {
        ClearInjectedFailures();
        RemoveFolder(folder);
    }

    std::string WriteFile(const char* name, const Bytes& bytes)
    {
        std::string path = folder + "/" + name;
        FILE* file = fopen(path.c_str(), "wb");
        EXPECT_NE(file, nullptr);
        if (file) {
            if (!bytes.empty()) {
                fwrite(bytes.data(), 1, bytes.size(), file);
            }
            fclose(file);
        }
        return path;
    }

    std::string folder;
};

TEST_F(DibLoaderTest, EveryRowOfTheBitmapTableGetsItsVerdict)
{
    for (const BitmapVerdict& row : MakeBitmapVerdicts()) {
        SCOPED_TRACE(row.name);
        ResetMessageBoxes();
        std::string path = WriteFile("case.bmp", row.file);
        testing::internal::CaptureStderr();
        RgbImage* image = auxDIBImageLoadA(path.c_str());
        std::string err = testing::internal::GetCapturedStderr();
        // EXPECT only, so that one run lists every row that fails.
        if (!row.boxText) {
            EXPECT_NE(image, nullptr);
            EXPECT_TRUE(RecordedMessageBoxes().empty());
            EXPECT_EQ(err, "");
            if (image) {
                EXPECT_EQ(image->width, row.width);
                EXPECT_EQ(image->height, row.height);
                if (image->width == row.width && image->height == row.height) {
                    Bytes got(image->pixels, image->pixels + row.rgb.size());
                    EXPECT_EQ(got, row.rgb);
                }
                free(image->pixels);
                free(image);
            }
            continue;
        }
        EXPECT_EQ(image, nullptr);
        // One line naming the file and what was wrong with it.
        std::string line = "orvessa: " + path + ": ";
        EXPECT_EQ(err.rfind(line, 0), 0u) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find(row.cause), std::string::npos) << err;
        EXPECT_FALSE(row.cause.empty()) << "a refused row names its cause";
        EXPECT_EQ(RecordedMessageBoxes().size(), 1u);
        if (!RecordedMessageBoxes().empty()) {
            EXPECT_EQ(RecordedMessageBoxes()[0].text, ExpectedBoxText(row, path));
            EXPECT_EQ(RecordedMessageBoxes()[0].caption, "Error");
            EXPECT_EQ(RecordedMessageBoxes()[0].type, MB_OK);
        }
    }
}

TEST_F(DibLoaderTest, MissingFileAndNoMemoryHaveTheirOwnMessages)
{
    std::string missing = folder + "/none.bmp";
    testing::internal::CaptureStderr();
    EXPECT_EQ(auxDIBImageLoadA(missing.c_str()), nullptr);
    FailNextCall("auxDIBImageLoadA.malloc");
    std::string good = WriteFile("good.bmp", MakeBitmapFile24(4, 2, Bytes(4 * 2 * 3, 9)));
    EXPECT_EQ(auxDIBImageLoadA(good.c_str()), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "orvessa: " + missing + ": cannot be opened (" + strerror(ENOENT) + ")\n" +
                  "orvessa: " + good + ": no memory for a picture of 4 by 2 pixels\n");
    ASSERT_EQ(RecordedMessageBoxes().size(), 2u);
    EXPECT_EQ(RecordedMessageBoxes()[0].text, "Failed to open DIB file " + missing + ".\n");
    EXPECT_EQ(RecordedMessageBoxes()[1].text, "Out of memory.");
    EXPECT_EQ(RecordedMessageBoxes()[1].caption, "Error");
}

// A side limit set by the renderer lowers the sides accepted; 0 restores 4096.
TEST_F(DibLoaderTest, TheRenderersSideLimitBoundsTheSides)
{
    std::string path = WriteFile("wide.bmp", MakeBitmapFile24(64, 1, Bytes(64 * 3, 9)));
    SetBitmapSideLimit(32);
    EXPECT_EQ(auxDIBImageLoadA(path.c_str()), nullptr);
    SetBitmapSideLimit(0);
    RgbImage* image = auxDIBImageLoadA(path.c_str());
    ASSERT_NE(image, nullptr);
    free(image->pixels);
    free(image);
    ASSERT_EQ(RecordedMessageBoxes().size(), 1u);
    EXPECT_EQ(RecordedMessageBoxes()[0].text, "Unknown DIB file format.");
}

// Makes the file 4 GiB long, the tail a hole where the file system allows;
// false when it refuses.
bool ExtendTo4GiB(const std::string& path)
{
#ifdef _WIN32
    int file = _open(path.c_str(), _O_RDWR | _O_BINARY);
    bool extended = file >= 0 && _chsize_s(file, int64_t(4) << 30) == 0;
    if (file >= 0) {
        _close(file);
    }
    return extended;
#else
    return truncate(path.c_str(), off_t(4) << 30) == 0;
#endif
}

struct ChildLoad {
    bool loaded;
    long peakKib;  // -1 where not measured
    double seconds;
};

#ifndef _WIN32

// The process's peak resident set in KiB, from /proc/self/status.
long PeakResidentKib()
{
    FILE* status = fopen("/proc/self/status", "r");
    char line[256];
    long kib = -1;
    while (status && fgets(line, sizeof line, status)) {
        if (strncmp(line, "VmHWM:", 6) == 0) {
            kib = strtol(line + 6, nullptr, 10);
        }
    }
    if (status) {
        fclose(status);
    }
    return kib;
}

// Loads path in a child forked from this process, so each load starts from
// the same memory and its peak is its own.
ChildLoad LoadMeasured(const std::string& path)
{
    ChildLoad result = {false, -1, 0};
    int ends[2];
    if (pipe(ends) != 0) {
        return result;
    }
    auto started = std::chrono::steady_clock::now();
    pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        RgbImage* image = auxDIBImageLoadA(path.c_str());
        long report[2] = {image != nullptr, PeakResidentKib()};
        ssize_t written = write(ends[1], report, sizeof report);
        _exit(written == ssize_t(sizeof report) ? 0 : 1);
    }
    close(ends[1]);
    long report[2] = {0, -1};
    ssize_t got = child > 0 ? read(ends[0], report, sizeof report) : 0;
    close(ends[0]);
    if (child > 0) {
        waitpid(child, nullptr, 0);
    }
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (got == ssize_t(sizeof report)) {
        result.loaded = report[0] != 0;
        result.peakKib = report[1];
    }
    return result;
}

#else

// Loads path here; the peak is measured on Linux, where the loader is the same code.
ChildLoad LoadMeasured(const std::string& path)
{
    auto started = std::chrono::steady_clock::now();
    RgbImage* image = auxDIBImageLoadA(path.c_str());
    ChildLoad result = {image != nullptr, -1, 0};
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (image) {
        free(image->pixels);
        free(image);
    }
    return result;
}

#endif  // _WIN32

// A valid 64 x 64 bitmap in front of a 4 GiB sparse tail costs what the
// bitmap alone costs: the tail is never read. Uncompressed and RLE alike.
TEST_F(DibLoaderTest, ALongTailAfterThePixelsIsNotRead)
{
    BitmapFileParts rle = {40, 64, 64, 8, 1, {0, 0, 0, 0}, 0, Bytes(256 * 3, 77), {}};
    for (int y = 0; y < 64; ++y) {
        rle.pixels.insert(rle.pixels.end(), {64, 5, 0, 0});
    }
    rle.pixels.insert(rle.pixels.end(), {0, 1});
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"24-bit", MakeBitmapFile24(64, 64, Bytes(64 * 64 * 3, 90))},
        {"RLE8", MakeBitmapFile(rle)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string alone = WriteFile("alone.bmp", c.file);
        std::string tailed = WriteFile("tailed.bmp", c.file);
        if (!ExtendTo4GiB(tailed)) {
            GTEST_SKIP() << "the temporary folder's file system refuses a 4 GiB file: "
                         << strerror(errno);
        }
        ChildLoad plain = LoadMeasured(alone);
        ChildLoad sparse = LoadMeasured(tailed);
        EXPECT_TRUE(plain.loaded);
        EXPECT_TRUE(sparse.loaded);
        EXPECT_TRUE(RecordedMessageBoxes().empty());
        if (plain.peakKib >= 0) {
            EXPECT_LT(sparse.peakKib - plain.peakKib, 4 * 1024)
                << "peak " << sparse.peakKib << " KiB against " << plain.peakKib << " KiB";
        }
        // Not a speed target: only that the load does not walk the tail.
        EXPECT_LT(sparse.seconds, 30.0);
        printf("%s: peak %ld KiB with the 4 GiB tail, %ld KiB alone; %.3f s against %.3f s\n",
               c.name, sparse.peakKib, plain.peakKib, sparse.seconds, plain.seconds);
        remove(tailed.c_str());
    }
}

}  // namespace
