// Decoding figures: the palette expansion (the path this CPU gets, and the
// scalar path beside it) against SDL's INDEX8 -> RGB24 blit, against memcpy
// of the output (the memory-bandwidth floor) and against a memset of it
// (storing alone); a whole DecodeNextScreen against its parts measured
// alone, reading its two files the way it does and the expansion, and
// against the floor of reading them and writing 921,600 bytes. The first
// line out names the path taken: "EXPANSION vector" or "EXPANSION scalar".
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "files/data_file.h"
#include "screen/decoder.h"
#include "screen/decoder_testing.h"
#include "screen/screen_buffer.h"
#include "tools/sample_data.h"

static struct {
    std::vector<unsigned char> indices;
    std::vector<unsigned char> colourMap;
    std::vector<unsigned char> output;
    std::vector<unsigned char> reference;
} bench;

// The sample residenz screen, and its expansion by the plainest loop.
static void PrepareInputs()
{
    if (!bench.indices.empty()) {
        return;
    }
    bench.indices.resize(SCREEN_PIXELS);
    bench.colourMap.resize(COLOUR_MAP_BYTES);
    bench.output.resize(SCREEN_IMAGE_BYTES);
    bench.reference.resize(SCREEN_IMAGE_BYTES);
    MakeSampleScreenImage(0, bench.indices.data(), bench.colourMap.data());
    for (size_t n = 0; n < SCREEN_PIXELS; ++n) {
        const unsigned char* colour = &bench.colourMap[3 * size_t(bench.indices[n])];
        bench.reference[3 * n] = colour[0];
        bench.reference[3 * n + 1] = colour[1];
        bench.reference[3 * n + 2] = colour[2];
    }
}

static void CheckOutput(benchmark::State& state, const unsigned char* rgb)
{
    if (memcmp(rgb, bench.reference.data(), SCREEN_IMAGE_BYTES) != 0) {
        state.SkipWithError("output differs from the plain loop");
    }
}

// The expansion along one path, ExpandIndexedPixels's own when chosen.
static void MeasureExpansion(benchmark::State& state, bool chosen)
{
    PrepareInputs();
    for (auto _ : state) {
        if (chosen) {
            ExpandIndexedPixels(bench.indices.data(), bench.colourMap.data(), bench.output.data());
        } else {
            ExpandIndexedPixelsAlong(ExpandPath::Scalar, bench.indices.data(), bench.colourMap.data(),
                                     bench.output.data());
        }
        benchmark::DoNotOptimize(bench.output.data());
        benchmark::ClobberMemory();
    }
    CheckOutput(state, bench.output.data());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(SCREEN_IMAGE_BYTES));
}

static void BM_ExpandIndexedPixels(benchmark::State& state)
{
    MeasureExpansion(state, true);
}
BENCHMARK(BM_ExpandIndexedPixels);

static void BM_ExpandIndexedPixelsScalar(benchmark::State& state)
{
    MeasureExpansion(state, false);
}
BENCHMARK(BM_ExpandIndexedPixelsScalar);

static void BM_SdlBlitIndex8ToRgb24(benchmark::State& state)
{
    PrepareInputs();
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
        bench.indices.data(), SCREEN_WIDTH, SCREEN_HEIGHT, 8, SCREEN_WIDTH, SDL_PIXELFORMAT_INDEX8);
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormatFrom(
        bench.output.data(), SCREEN_WIDTH, SCREEN_HEIGHT, 24, SCREEN_WIDTH * 3, SDL_PIXELFORMAT_RGB24);
    if (!source || !target) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    SDL_Color colours[256];
    for (int i = 0; i < 256; ++i) {
        colours[i] = {bench.colourMap[3 * i], bench.colourMap[3 * i + 1], bench.colourMap[3 * i + 2], 255};
    }
    SDL_SetPaletteColors(source->format->palette, colours, 0, 256);
    for (auto _ : state) {
        SDL_BlitSurface(source, nullptr, target, nullptr);
        benchmark::DoNotOptimize(bench.output.data());
        benchmark::ClobberMemory();
    }
    CheckOutput(state, bench.output.data());
    SDL_FreeSurface(source);
    SDL_FreeSurface(target);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(SCREEN_IMAGE_BYTES));
}
BENCHMARK(BM_SdlBlitIndex8ToRgb24);

static void BM_MemcpyOutput(benchmark::State& state)
{
    PrepareInputs();
    for (auto _ : state) {
        memcpy(bench.output.data(), bench.reference.data(), SCREEN_IMAGE_BYTES);
        benchmark::DoNotOptimize(bench.output.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(SCREEN_IMAGE_BYTES));
}
BENCHMARK(BM_MemcpyOutput);

// Storing the output alone, nothing read: the floor under any expansion.
static void BM_MemsetOutput(benchmark::State& state)
{
    PrepareInputs();
    for (auto _ : state) {
        memset(bench.output.data(), 0x5A, SCREEN_IMAGE_BYTES);
        benchmark::DoNotOptimize(bench.output.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(SCREEN_IMAGE_BYTES));
}
BENCHMARK(BM_MemsetOutput);

// A folder with both sample pairs; the benchmarks run from inside it so the
// program's relative names resolve.
static bool EnterDataFolder()
{
    static bool entered = false;
    if (entered) {
        return true;
    }
    char folder[] = "/tmp/orvessa-bench-XXXXXX";
    if (!mkdtemp(folder) || chdir(folder) != 0 || mkdir("data", 0755) != 0) {
        return false;
    }
    for (int entry = 0; entry < SCREEN_COUNT; ++entry) {
        std::vector<unsigned char> indices(SCREEN_PIXELS), colourMap(COLOUR_MAP_BYTES);
        MakeSampleScreenImage(entry, indices.data(), colourMap.data());
        FILE* index = fopen(ScreenImageList[entry].indexFile, "wb");
        FILE* map = fopen(ScreenImageList[entry].colourMapFile, "wb");
        if (!index || !map) {
            return false;
        }
        fwrite(indices.data(), 1, indices.size(), index);
        fwrite(colourMap.data(), 1, colourMap.size(), map);
        fclose(index);
        fclose(map);
    }
    entered = true;
    return true;
}

static void BM_DecodeNextScreen(benchmark::State& state)
{
    if (!EnterDataFolder()) {
        state.SkipWithError("cannot write the data folder");
        return;
    }
    std::vector<unsigned char> store(SCREEN_BUFFER_BYTES, 255);
    ScreenBuffer = store.data();
    for (auto _ : state) {
        DecodeNextScreen();
        benchmark::ClobberMemory();
    }
    ScreenBuffer = nullptr;
}
BENCHMARK(BM_DecodeNextScreen);

// A decode's reading alone: both files of the pair opened as the decoder
// opens them (OpenDataFile) and read in one call each, into buffers of their
// sizes, entries taken in turn as DecodeNextScreen takes them.
static void BM_ReadScreenPairFilesOnly(benchmark::State& state)
{
    if (!EnterDataFolder()) {
        state.SkipWithError("cannot write the data folder");
        return;
    }
    std::vector<unsigned char> indices(SCREEN_PIXELS), colourMap(COLOUR_MAP_BYTES);
    int entry = 0;
    for (auto _ : state) {
        FILE* index = OpenDataFile(ScreenImageList[entry].indexFile, "rb");
        size_t got = fread(indices.data(), 1, indices.size(), index);
        fclose(index);
        FILE* map = OpenDataFile(ScreenImageList[entry].colourMapFile, "rb");
        got += fread(colourMap.data(), 1, colourMap.size(), map);
        fclose(map);
        benchmark::DoNotOptimize(got);
        entry = 1 - entry;
    }
}
BENCHMARK(BM_ReadScreenPairFilesOnly);

// BENCHMARK_MAIN's steps, with the path the expansion takes said first (on
// standard output, ahead of the report, for bench/run to pass on).
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    const char* path = ChosenExpandPath() == ExpandPath::Vector ? "vector" : "scalar";
    printf("EXPANSION %s\n", path);
    fflush(stdout);
    benchmark::AddCustomContext("expansion", path);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
