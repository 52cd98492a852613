// The screen decoder: the palette expansion, the order of the pairs, and
// what missing, short, long and misplaced files decode to.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <malloc.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "screen/decoder.h"
#include "screen/decoder_testing.h"
#include "screen/screen_buffer.h"
#include "tools/sample_data.h"
#include "tests/support/folders/whole_files.h"
#include "tests/support/folders/temp_folder.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Bytes that differ from pixel to pixel and from one file to the next.
Bytes PatternBytes(size_t size, unsigned seed)
{
    Bytes bytes(size);
    unsigned state = seed * 2654435761u + 1;
    for (auto& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<unsigned char>(state >> 16);
    }
    return bytes;
}

// The plainest expansion: what the decoder must produce.
Bytes ExpandByHand(const Bytes& indices, const Bytes& colourMap)
{
    Bytes rgb(SCREEN_IMAGE_BYTES);
    for (size_t n = 0; n < SCREEN_PIXELS; ++n) {
        memcpy(&rgb[3 * n], &colourMap[3 * size_t(indices[n])], 3);
    }
    return rgb;
}

// glibc fills each new heap block with the complement of this byte (0xA5):
// what the decoder's read buffers hold before the files are read, so that a
// part they do not clear shows. Sanitizer builds fill blocks their own way.
constexpr int MALLOC_PERTURB = 0x5A;

// Each test runs in a fresh folder with an empty data/ and its own
// ScreenBuffer, filled with 255 as the program fills it at start. Every
// block the decoder allocates comes from the heap (no fresh zeroed pages of
// the system's) and is pre-filled with 0xA5.
class ScreenDecoder : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifdef __GLIBC__
        mallopt(M_MMAP_MAX, 0);
        mallopt(M_PERTURB, MALLOC_PERTURB);
#endif
        ASSERT_TRUE(EnterTemporaryFolder("decoder", &folder));
        ASSERT_TRUE(std::filesystem::create_directory("data"));
        store.assign(SCREEN_BUFFER_BYTES, 255);
        ScreenBuffer = store.data();
        screenIndex = 0;
    }
    void TearDown() override
    {
        ScreenBuffer = nullptr;
        screenIndex = 0;
        ASSERT_TRUE(LeaveTemporaryFolder(&folder));
    }
    // The decoded image; the bytes after it must still be the start-up white.
    Bytes DecodedImage() const { return Bytes(store.begin(), store.begin() + SCREEN_IMAGE_BYTES); }
    bool TailUntouched() const
    {
        for (size_t i = SCREEN_IMAGE_BYTES; i < store.size(); ++i) {
            if (store[i] != 255) {
                return false;
            }
        }
        return true;
    }

    TemporaryFolder folder;
    Bytes store;
};

TEST(ExpandIndexedPixels, MatchesThePlainLookupAndStaysInsideItsOutput)
{
    Bytes indices = PatternBytes(SCREEN_PIXELS, 1);
    indices[0] = 255;
    indices[SCREEN_PIXELS - 1] = 255;
    Bytes colourMap = PatternBytes(COLOUR_MAP_BYTES, 2);
    Bytes output(SCREEN_IMAGE_BYTES + 16, 0x5A);
    ExpandIndexedPixels(indices.data(), colourMap.data(), output.data());

    Bytes expected = ExpandByHand(indices, colourMap);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), output.begin()));
    // Index 255 selects colour-map bytes 765..767, at both ends of the image.
    EXPECT_EQ(0, memcmp(&output[0], &colourMap[765], 3));
    EXPECT_EQ(0, memcmp(&output[SCREEN_IMAGE_BYTES - 3], &colourMap[765], 3));
    for (size_t i = SCREEN_IMAGE_BYTES; i < output.size(); ++i) {
        ASSERT_EQ(output[i], 0x5A) << "byte " << i << " past the image was written";
    }
}

// Index patterns each path must expand as the plain lookup does: every
// colour at random, one end of the map, the other, and each index in turn.
enum class IndexPattern { Random, AllZero, All255, Ramp };

struct PathCase {
    const char* name;
    ExpandPath path;
    IndexPattern pattern;
};

void PrintTo(const PathCase& c, std::ostream* out)
{
    *out << c.name;
}

class ExpandPaths : public ::testing::TestWithParam<PathCase> {};

// The output starts one byte into its buffer, so the stores are unaligned,
// between guard bytes that must keep their value.
TEST_P(ExpandPaths, MatchesThePlainLookupAndStaysInsideItsOutput)
{
    const PathCase& c = GetParam();
    if (c.path == ExpandPath::Vector && ChosenExpandPath() != ExpandPath::Vector) {
        GTEST_SKIP() << "this CPU or system cannot run the vector path";
    }
    Bytes indices = PatternBytes(SCREEN_PIXELS, 50);
    for (size_t n = 0; n < SCREEN_PIXELS; ++n) {
        if (c.pattern == IndexPattern::AllZero) {
            indices[n] = 0;
        } else if (c.pattern == IndexPattern::All255) {
            indices[n] = 255;
        } else if (c.pattern == IndexPattern::Ramp) {
            indices[n] = static_cast<unsigned char>(n);
        }
    }
    for (unsigned seed = 51; seed < 54; ++seed) {
        Bytes colourMap = PatternBytes(COLOUR_MAP_BYTES, seed);
        constexpr size_t GUARD = 67;
        Bytes buffer(GUARD + SCREEN_IMAGE_BYTES + GUARD, 0x5A);
        ExpandIndexedPixelsAlong(c.path, indices.data(), colourMap.data(), &buffer[GUARD]);

        Bytes expected = ExpandByHand(indices, colourMap);
        auto differs = std::mismatch(expected.begin(), expected.end(), buffer.begin() + GUARD);
        ASSERT_TRUE(differs.first == expected.end())
            << "map " << seed << ": first difference at byte " << (differs.first - expected.begin());
        for (size_t i = 0; i < GUARD; ++i) {
            ASSERT_EQ(buffer[i], 0x5A) << "byte " << i << " before the output was written";
            ASSERT_EQ(buffer[GUARD + SCREEN_IMAGE_BYTES + i], 0x5A) << "byte " << i << " past the output was written";
        }
    }
}

const PathCase pathCases[] = {
    {"ScalarRandom", ExpandPath::Scalar, IndexPattern::Random},
    {"ScalarAllZero", ExpandPath::Scalar, IndexPattern::AllZero},
    {"ScalarAll255", ExpandPath::Scalar, IndexPattern::All255},
    {"ScalarRamp", ExpandPath::Scalar, IndexPattern::Ramp},
    {"VectorRandom", ExpandPath::Vector, IndexPattern::Random},
    {"VectorAllZero", ExpandPath::Vector, IndexPattern::AllZero},
    {"VectorAll255", ExpandPath::Vector, IndexPattern::All255},
    {"VectorRamp", ExpandPath::Vector, IndexPattern::Ramp},
};

INSTANTIATE_TEST_SUITE_P(Patterns, ExpandPaths, ::testing::ValuesIn(pathCases),
                         [](const ::testing::TestParamInfo<PathCase>& info) { return info.param.name; });

// Whether this CPU and system run AVX-512 F, BW and VBMI, asked the
// compiler's own way rather than the decoder's.
bool CpuRunsVectorPath()
{
#if defined(__x86_64__) && defined(__GNUC__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vbmi");
#else
    return false;
#endif
}

// Where the CPU has the vector path, the expansion takes it; elsewhere the
// scalar one, which the cases above then check alone.
TEST(ExpandIndexedPixels, TakesTheVectorPathExactlyWhereTheCpuHasIt)
{
    const bool expected = CpuRunsVectorPath();
    EXPECT_EQ(ChosenExpandPath(), expected ? ExpandPath::Vector : ExpandPath::Scalar)
        << (expected ? "this CPU has AVX-512 VBMI, yet the expansion took the scalar path"
                     : "the expansion took the vector path on a CPU without AVX-512 VBMI");
}

// The choice from the CPU's words, for CPUs this machine is not: only
// AVX-512 F, BW and VBMI with their registers saved take the vector path.
TEST(ExpandIndexedPixels, ChoosesThePathFromTheCpusWords)
{
    const unsigned osxsave = 1u << 27, zmm = 0xE7, avx512f = 1u << 16, avx512bw = 1u << 30, vbmi = 1u << 1;
    struct Row {
        const char* cpu;
        CpuWords words;
        ExpandPath path;
    } rows[] = {
        {"Haswell: AVX2, no AVX-512", {osxsave, 0x7, true, 1u << 5, 0}, ExpandPath::Scalar},
        {"Skylake-X: AVX-512 F and BW, no VBMI", {osxsave, zmm, true, avx512f | avx512bw, 0}, ExpandPath::Scalar},
        {"Ice Lake: F, BW and VBMI", {osxsave, zmm, true, avx512f | avx512bw, vbmi}, ExpandPath::Vector},
        {"Zen 4: F, BW and VBMI", {osxsave, zmm, true, avx512f | avx512bw | (1u << 17), vbmi | (1u << 6)},
         ExpandPath::Vector},
        {"VBMI but no BW (no such CPU)", {osxsave, zmm, true, avx512f, vbmi}, ExpandPath::Scalar},
        {"Ice Lake, system saving no ZMM state", {osxsave, 0x7, true, avx512f | avx512bw, vbmi},
         ExpandPath::Scalar},
        {"Ice Lake, upper ZMM halves not saved", {osxsave, 0x67, true, avx512f | avx512bw, vbmi},
         ExpandPath::Scalar},
        {"Ice Lake, OSXSAVE off", {0, zmm, true, avx512f | avx512bw, vbmi}, ExpandPath::Scalar},
        {"no leaf 7", {osxsave, zmm, false, avx512f | avx512bw, vbmi}, ExpandPath::Scalar},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(ExpandPathFor(row.words), row.path) << row.cpu;
    }
}

TEST_F(ScreenDecoder, ZeroIndicesWithRedFirstColourFillOnlyTheImage)
{
    Bytes colourMap = PatternBytes(COLOUR_MAP_BYTES, 3);
    colourMap[0] = 255;
    colourMap[1] = 0;
    colourMap[2] = 0;
    ASSERT_TRUE(WriteBytes("data/residenz.chk", Bytes(SCREEN_PIXELS, 0)));
    ASSERT_TRUE(WriteBytes("data/residenz.cma", colourMap));
    DecodeNextScreen();

    for (size_t n = 0; n < SCREEN_PIXELS; ++n) {
        ASSERT_TRUE(store[3 * n] == 255 && store[3 * n + 1] == 0 && store[3 * n + 2] == 0) << "pixel " << n;
    }
    EXPECT_TRUE(TailUntouched());
    EXPECT_EQ(screenIndex, 1);
}

TEST_F(ScreenDecoder, DecodesResidenzTaverneResidenzInTurn)
{
    std::vector<Bytes> expected(SCREEN_COUNT);
    for (int entry = 0; entry < SCREEN_COUNT; ++entry) {
        Bytes indices(SCREEN_PIXELS), colourMap(COLOUR_MAP_BYTES);
        MakeSampleScreenImage(entry, indices.data(), colourMap.data());
        ASSERT_TRUE(WriteBytes(ScreenImageList[entry].indexFile, indices));
        ASSERT_TRUE(WriteBytes(ScreenImageList[entry].colourMapFile, colourMap));
        expected[size_t(entry)] = ExpandByHand(indices, colourMap);
    }
    EXPECT_STREQ(ScreenImageList[0].indexFile, "data/residenz.chk");
    EXPECT_STREQ(ScreenImageList[0].colourMapFile, "data/residenz.cma");
    EXPECT_STREQ(ScreenImageList[1].indexFile, "data/taverne.chk");
    EXPECT_STREQ(ScreenImageList[1].colourMapFile, "data/taverne.cma");

    // Every entry in turn, then the first again.
    for (int call = 0; call <= SCREEN_COUNT; ++call) {
        int entry = call % SCREEN_COUNT;
        DecodeNextScreen();
        EXPECT_TRUE(DecodedImage() == expected[size_t(entry)]) << "call " << call;
        EXPECT_EQ(screenIndex, NextScreenEntry(entry)) << "call " << call;
    }
    EXPECT_TRUE(TailUntouched());
}

// One file of the pair in a given state; the other is always whole.
enum class FileState { Missing, Empty, Short, Exact, Long, Folder };

struct BadInputCase {
    const char* name;
    bool colourMapFile;  // which file of the pair is in that state
    FileState state;
};

void PrintTo(const BadInputCase& c, std::ostream* out)
{
    *out << c.name;
}

class ScreenDecoderBadInput : public ScreenDecoder, public ::testing::WithParamInterface<BadInputCase> {};

// The read buffers start as 0xA5 (see the fixture), so a
// decoder that did not zero-fill the part a file lacks would show that
// instead of zeros. The other entry is decoded from whole files first, as
// the program does.
TEST_P(ScreenDecoderBadInput, ReadsWhatThereIsAndCountsTheRestAsZero)
{
    const BadInputCase& c = GetParam();
    const ScreenImageFiles& last = ScreenImageList[SCREEN_COUNT - 1];
    screenIndex = SCREEN_COUNT - 1;
    ASSERT_TRUE(WriteBytes(last.indexFile, PatternBytes(SCREEN_PIXELS, 10)));
    ASSERT_TRUE(WriteBytes(last.colourMapFile, PatternBytes(COLOUR_MAP_BYTES, 11)));
    DecodeNextScreen();
    ASSERT_EQ(screenIndex, 0);
    memset(store.data(), 255, store.size());

    size_t fullSize = c.colourMapFile ? COLOUR_MAP_BYTES : SCREEN_PIXELS;
    const char* path = c.colourMapFile ? "data/residenz.cma" : "data/residenz.chk";
    Bytes content = PatternBytes(fullSize + 500, 20);
    size_t kept = 0;
    switch (c.state) {
    case FileState::Missing:
        break;
    case FileState::Empty:
        ASSERT_TRUE(WriteBytes(path, Bytes()));
        break;
    case FileState::Short:
        kept = fullSize / 3 + 1;
        ASSERT_TRUE(WriteBytes(path, Bytes(content.begin(), content.begin() + kept)));
        break;
    case FileState::Exact:
        kept = fullSize;
        ASSERT_TRUE(WriteBytes(path, Bytes(content.begin(), content.begin() + kept)));
        break;
    case FileState::Long:
        kept = fullSize;
        ASSERT_TRUE(WriteBytes(path, content));
        break;
    case FileState::Folder:
        ASSERT_TRUE(std::filesystem::create_directory(path));
        break;
    }
    Bytes indices = PatternBytes(SCREEN_PIXELS, 30);
    Bytes colourMap = PatternBytes(COLOUR_MAP_BYTES, 31);
    Bytes& affected = c.colourMapFile ? colourMap : indices;
    std::fill(affected.begin(), affected.end(), 0);
    std::copy(content.begin(), content.begin() + kept, affected.begin());
    if (c.colourMapFile) {
        ASSERT_TRUE(WriteBytes("data/residenz.chk", indices));
    } else {
        ASSERT_TRUE(WriteBytes("data/residenz.cma", colourMap));
    }

    DecodeNextScreen();
    EXPECT_TRUE(DecodedImage() == ExpandByHand(indices, colourMap));
    EXPECT_TRUE(TailUntouched());
    EXPECT_EQ(screenIndex, NextScreenEntry(0));
}

const BadInputCase BAD_INPUT_CASES[] = {
    {"IndexMissing", false, FileState::Missing},   {"IndexEmpty", false, FileState::Empty},
    {"IndexShort", false, FileState::Short},       {"IndexExact", false, FileState::Exact},
    {"IndexLong", false, FileState::Long},         {"IndexFolder", false, FileState::Folder},
    {"ColourMapMissing", true, FileState::Missing}, {"ColourMapEmpty", true, FileState::Empty},
    {"ColourMapShort", true, FileState::Short},    {"ColourMapExact", true, FileState::Exact},
    {"ColourMapLong", true, FileState::Long},      {"ColourMapFolder", true, FileState::Folder},
};

INSTANTIATE_TEST_SUITE_P(Files, ScreenDecoderBadInput, ::testing::ValuesIn(BAD_INPUT_CASES),
                         [](const ::testing::TestParamInfo<BadInputCase>& info) { return info.param.name; });

// With neither file there, the image is colour 0 of an all-zero map: black.
TEST_F(ScreenDecoder, NoDataFolderDecodesBlackAndStillAdvances)
{
    std::filesystem::remove_all("data");
    DecodeNextScreen();
    EXPECT_TRUE(DecodedImage() == Bytes(SCREEN_IMAGE_BYTES, 0));
    EXPECT_TRUE(TailUntouched());
    EXPECT_EQ(screenIndex, NextScreenEntry(0));
    // Round to the first again, every entry as black.
    for (int entry = 1; entry < SCREEN_COUNT; ++entry) {
        DecodeNextScreen();
    }
    EXPECT_EQ(screenIndex, 0);
}

// The data folder spelled differently from the program's names still serves.
TEST_F(ScreenDecoder, ReadsAnUpperCaseDataFolder)
{
    std::filesystem::remove_all("data");
    ASSERT_TRUE(std::filesystem::create_directory("DATA"));
    Bytes indices = PatternBytes(SCREEN_PIXELS, 40), colourMap = PatternBytes(COLOUR_MAP_BYTES, 41);
    ASSERT_TRUE(WriteBytes("DATA/Residenz.CHK", indices));
    ASSERT_TRUE(WriteBytes("DATA/residenz.cma", colourMap));
    DecodeNextScreen();
    EXPECT_TRUE(DecodedImage() == ExpandByHand(indices, colourMap));
}

// A decode waits for the pixel-store lock and changes nothing before it has it.
TEST_F(ScreenDecoder, WaitsForThePixelStoreLock)
{
    ASSERT_TRUE(WriteBytes("data/residenz.chk", Bytes(SCREEN_PIXELS, 0)));
    ASSERT_TRUE(WriteBytes("data/residenz.cma", Bytes(COLOUR_MAP_BYTES, 7)));
    std::unique_lock<std::mutex> hold(pixelStoreLock);
    std::thread decoder(DecodeNextScreen);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(screenIndex, 0);
    EXPECT_EQ(store[0], 255);
    hold.unlock();
    decoder.join();
    EXPECT_EQ(screenIndex, 1);
    EXPECT_EQ(store[0], 7);
}

// The sample screens that the other tests tell apart: every colour used,
// the stripes where they are documented, each signature its own.
TEST(SampleScreens, AreFullDistinctPictures)
{
    std::vector<Bytes> rgb(SCREEN_COUNT);
    for (int entry = 0; entry < SCREEN_COUNT; ++entry) {
        Bytes indices(SCREEN_PIXELS), colourMap(COLOUR_MAP_BYTES);
        MakeSampleScreenImage(entry, indices.data(), colourMap.data());
        bool used[256] = {};
        for (unsigned char index : indices) {
            used[index] = true;
        }
        EXPECT_EQ(std::count(used, used + 256, true), 256) << "entry " << entry;
        rgb[size_t(entry)] = ExpandByHand(indices, colourMap);
    }
    auto pixel = [&](int entry, int x, int y) { return &rgb[size_t(entry)][3 * (size_t(y) * SCREEN_WIDTH + x)]; };
    for (int entry = 0; entry < SCREEN_COUNT; ++entry) {
        for (int x = 0; x < SCREEN_WIDTH; x += 7) {
            EXPECT_EQ(0, memcmp(pixel(entry, x, 0), SAMPLE_TOP_STRIPE, 3));
            EXPECT_EQ(0, memcmp(pixel(entry, x, SCREEN_HEIGHT - 1), SAMPLE_BOTTOM_STRIPE, 3));
        }
        EXPECT_EQ(0, memcmp(pixel(entry, SAMPLE_SIGNATURE_LEFT, SAMPLE_SIGNATURE_TOP), SAMPLE_SIGNATURE[entry], 3));
        EXPECT_EQ(0, memcmp(pixel(entry, SAMPLE_SIGNATURE_RIGHT, SAMPLE_SIGNATURE_BOTTOM), SAMPLE_SIGNATURE[entry], 3));
        // No other screen's signature anywhere in this one.
        for (int other = 0; other < SCREEN_COUNT; ++other) {
            if (other == entry) {
                continue;
            }
            for (size_t n = 0; n < SCREEN_PIXELS; ++n) {
                ASSERT_NE(0, memcmp(&rgb[size_t(entry)][3 * n], SAMPLE_SIGNATURE[other], 3)) << "entry " << entry;
            }
        }
    }
}

TEST(SampleBitmap, IsABottomUp24BitBmpOfThePattern)
{
    Bytes file = MakeSampleBitmapFile();
    ASSERT_EQ(file.size(), 54u + 256u * 256u * 3u);
    auto word = [&](size_t at) { return file[at] | file[at + 1] << 8 | file[at + 2] << 16 | file[at + 3] << 24; };
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(word(10), 54);
    EXPECT_EQ(word(18), 256);
    EXPECT_EQ(word(22), 256);  // positive height: bottom-up
    EXPECT_EQ(file[28], 24);
    Bytes rgb(256 * 256 * 3);
    MakeSampleBitmap(rgb.data());
    // File row 0 is the picture's bottom row, in blue, green, red order.
    for (int row = 0; row < 256; row += 51) {
        const unsigned char* stored = &file[54 + size_t(row) * 768 + 3 * 100];
        const unsigned char* drawn = &rgb[size_t(255 - row) * 768 + 3 * 100];
        EXPECT_TRUE(stored[0] == drawn[2] && stored[1] == drawn[1] && stored[2] == drawn[0]) << row;
    }
    EXPECT_EQ(0, memcmp(&rgb[0], SAMPLE_BITMAP_BORDER_COLOUR, 3));
    EXPECT_NE(0, memcmp(&rgb[3 * (100 * 256 + 128)], SAMPLE_BITMAP_BORDER_COLOUR, 3));
}

}  // namespace
