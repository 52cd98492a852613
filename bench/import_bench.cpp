// orvessa-data import beside pngquant and ImageMagick on real photographs
// (the data folder of Debian's python3-skimage, fetched by bench/photos.sh):
// each photograph is brought to 640 x 480 by the tool's own --fill or --fit
// scaling, written as a PNG, and each program reduces that same file to 256
// colours, dithered (each program's default) and not; a few cases again
// with a busy loop on every core, as on a machine whose cores are all
// taken (without ImageMagick there). Prints "FIGURE name value" lines for
// bench/run: PSNR in dB of the result against the scaled input, and the
// median wall time and CPU time (all threads, user + system) of one whole
// run of the program in ms.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "harness/png_writer.h"
#include "harness/process.h"
#include "screen/decoder.h"
#include "screen/screen_buffer.h"
#include "tools/orvessa_data/image_read.h"
#include "tools/orvessa_data/resample.h"

// Runs per program and photograph unless told otherwise; the median is reported.
static const int DEFAULT_RUNS = 7;

namespace {

// One program's way of reducing input.png to 256 colours in the folder.
struct Peer {
    const char* name;
    std::vector<std::string> arguments;
};

}  // namespace

// Peak signal-to-noise ratio of b against a over all channels, in dB.
static double Psnr(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        double d = double(a[i]) - double(b[i]);
        sum += d * d;
    }
    double mse = sum / double(a.size());
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Runs the program to its end; its wall time in ms, or -1 when it failed,
// and its CPU time in *cpuMs.
static double TimeRun(const std::vector<std::string>& arguments, const std::string& folder, double* cpuMs)
{
    ProgramRun run = {};
    auto start = std::chrono::steady_clock::now();
    if (!StartProgram(arguments, folder, {}, folder + "/run.log", &run) ||
        !WaitForProgramExit(&run, 120000) || run.exitStatus != 0) {
        KillProgram(&run);
        fprintf(stderr, "%s failed:\n%s\n", arguments[0].c_str(), ReadProgramLog(run).c_str());
        return -1;
    }
    *cpuMs = run.cpuMs;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// What a peer's output shows, as RGB: the screen pair expanded through its
// colour map, or the PNG it wrote.
static bool ReadResult(const std::string& folder, const char* peer, std::vector<unsigned char>* rgb)
{
    if (std::string(peer) == "import") {
        std::vector<unsigned char> indices(SCREEN_PIXELS), colourMap(COLOUR_MAP_BYTES);
        FILE* index = fopen((folder + "/out.chk").c_str(), "rb");
        FILE* map = fopen((folder + "/out.cma").c_str(), "rb");
        bool read = index && map && fread(indices.data(), 1, SCREEN_PIXELS, index) == SCREEN_PIXELS &&
                    fread(colourMap.data(), 1, COLOUR_MAP_BYTES, map) == COLOUR_MAP_BYTES;
        if (index) {
            fclose(index);
        }
        if (map) {
            fclose(map);
        }
        rgb->resize(SCREEN_IMAGE_BYTES);
        ExpandIndexedPixels(indices.data(), colourMap.data(), rgb->data());
        return read;
    }
    DecodedImage image;
    std::string problem;
    if (!ReadImageFile((folder + "/out.png").c_str(), &image, &problem) || image.width != SCREEN_WIDTH ||
        image.height != SCREEN_HEIGHT) {
        fprintf(stderr, "%s: out.png: %s\n", peer, problem.c_str());
        return false;
    }
    *rgb = ImageAsRgb(image);
    return true;
}

// The photograph at 640 x 480 by the tool's own scaling, as input.png in the folder.
static bool WriteScaledInput(const std::string& photo, ScreenFit fit, const std::string& folder,
                             std::vector<unsigned char>* rgb)
{
    DecodedImage image;
    std::string problem;
    if (!ReadImageFile(photo.c_str(), &image, &problem)) {
        fprintf(stderr, "%s: %s\n", photo.c_str(), problem.c_str());
        return false;
    }
    std::vector<unsigned char> full = ImageAsRgb(image);
    return ScaleToScreen(full.data(), image.width, image.height, fit, rgb) &&
           WritePng(folder + "/input.png", rgb->data(), SCREEN_WIDTH, SCREEN_HEIGHT);
}

namespace {

// One photograph, how it is scaled, whether the peers dither, and whether
// every core is kept busy meanwhile.
struct Case {
    const char* photo;
    ScreenFit fit;
    bool dither;
    bool busy;
};

// A thread per core spinning until told to stop, and the flag that tells them.
struct BusyCores {
    std::atomic<bool> spinning{false};
    std::vector<std::thread> threads;
};

}  // namespace

// The figures' name for a case: "astronaut_fill", "coffee_fill_nodither",
// "astronaut_fill_busy".
static std::string CaseName(const Case& test)
{
    std::string name = test.photo;
    name = name.substr(0, name.find('.'));
    name += test.fit == ScreenFit::FIT ? "_fit" : "_fill";
    name += test.dither ? "" : "_nodither";
    return test.busy ? name + "_busy" : name;
}

// A busy loop on every core, as `while :; do :; done` once per core would be.
static void StartBusyCores(BusyCores* busy)
{
    busy->spinning = true;
    unsigned int cores = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned int n = 0; n < cores; ++n) {
        busy->threads.emplace_back([busy] {
            while (busy->spinning.load(std::memory_order_relaxed)) {
            }
        });
    }
}

// Ends the busy loops, if any were started, and waits for their threads.
static void StopBusyCores(BusyCores* busy)
{
    busy->spinning = false;
    for (std::thread& thread : busy->threads) {
        thread.join();
    }
    busy->threads.clear();
}

// The peers on one case, their runs interleaved so that a slow spell of
// the machine falls on each alike.
static bool MeasureCase(const std::string& photoDir, const Case& test, const std::string& folder, int runs)
{
    std::vector<unsigned char> input;
    if (!WriteScaledInput(photoDir + "/" + test.photo, test.fit, folder, &input)) {
        return false;
    }
    std::string name = CaseName(test);
    // Each program's own way of asking for 256 colours with and without
    // dithering (pngquant's and ImageMagick's default is to dither). The
    // real ImageMagick by its full name, so nothing earlier on PATH stands in.
    std::vector<std::string> import = {ORVESSA_DATA_BINARY, "import", "input.png", "out"};
    std::vector<std::string> pngquant = {"pngquant", "256", "--force", "--output", "out.png", "input.png"};
    std::vector<std::string> magick = {IMAGEMAGICK_CONVERT, "input.png", "-colors", "256", "out.png"};
    if (!test.dither) {
        import.insert(import.begin() + 2, "--no-dither");
        pngquant.insert(pngquant.begin() + 2, "--nofs");
        magick.insert(magick.begin() + 2, "+dither");
    }
    const Peer peers[] = {{"import", import}, {"pngquant", pngquant}, {"magick", magick}};
    // ImageMagick is there for its PSNR, which a busy machine does not change.
    const int peerCount = test.busy ? 2 : 3;
    std::vector<double> times[3], cpuTimes[3];
    BusyCores busy;
    if (test.busy) {
        StartBusyCores(&busy);
    }
    bool measured = true;
    for (int run = 0; run < runs && measured; ++run) {
        for (int p = 0; p < peerCount && measured; ++p) {
            double cpuMs = 0;
            double ms = TimeRun(peers[p].arguments, folder, &cpuMs);
            times[p].push_back(ms);
            cpuTimes[p].push_back(cpuMs);
            std::vector<unsigned char> shown;
            measured = ms >= 0 && (run > 0 || ReadResult(folder, peers[p].name, &shown));
            if (measured && run == 0) {
                printf("FIGURE %s_psnr_%s %.2f\n", peers[p].name, name.c_str(), Psnr(input, shown));
            }
        }
    }
    StopBusyCores(&busy);
    if (!measured) {
        return false;
    }
    for (int p = 0; p < peerCount; ++p) {
        std::sort(times[p].begin(), times[p].end());
        std::sort(cpuTimes[p].begin(), cpuTimes[p].end());
        printf("FIGURE %s_ms_%s %.1f\n", peers[p].name, name.c_str(), times[p][size_t(runs) / 2]);
        printf("FIGURE %s_cpu_ms_%s %.1f\n", peers[p].name, name.c_str(), cpuTimes[p][size_t(runs) / 2]);
    }
    fflush(stdout);
    return true;
}

// Fetches the photographs when they are not there yet.
static bool FetchPhotographs(const std::string& photoDir)
{
    ProgramRun run = {};
    if (!StartProgram({"bash", PHOTOS_SCRIPT, photoDir}, ".", {}, "", &run) ||
        !WaitForProgramExit(&run, 600000) || run.exitStatus != 0) {
        KillProgram(&run);
        return false;
    }
    return true;
}

// Every case in turn; the first failure ends the run.
//   bench_import [RUNS [PHOTO_DIR WORK_DIR]]
int main(int argc, char** argv)
{
    if (argc != 1 && argc != 2 && argc != 4) {
        fprintf(stderr, "usage: bench_import [RUNS [PHOTO_DIR WORK_DIR]]\n");
        return 2;
    }
    int runs = argc >= 2 ? atoi(argv[1]) : DEFAULT_RUNS;
    if (runs < 1) {
        fprintf(stderr, "bench_import: RUNS must be at least 1\n");
        return 2;
    }
    std::string photoDir = argc == 4 ? argv[2] : BENCH_PHOTO_DIR;
    std::string workDir = argc == 4 ? argv[3] : BENCH_WORK_DIR;
    if (!FetchPhotographs(photoDir)) {
        fprintf(stderr, "bench_import: cannot fetch the photographs into %s\n", photoDir.c_str());
        return 1;
    }
    std::error_code error;
    std::filesystem::create_directories(workDir, error);
    const Case cases[] = {
        {"astronaut.png", ScreenFit::FILL, true, false},  {"astronaut.png", ScreenFit::FIT, true, false},
        {"coffee.png", ScreenFit::FILL, true, false},     {"chelsea.png", ScreenFit::FILL, true, false},
        {"rocket.jpg", ScreenFit::FILL, true, false},     {"astronaut.png", ScreenFit::FILL, false, false},
        {"coffee.png", ScreenFit::FILL, false, false},    {"chelsea.png", ScreenFit::FILL, false, false},
        {"rocket.jpg", ScreenFit::FILL, false, false},    {"astronaut.png", ScreenFit::FILL, true, true},
        {"astronaut.png", ScreenFit::FILL, false, true},
    };
    for (const Case& test : cases) {
        if (!MeasureCase(photoDir, test, workDir, runs)) {
            return 1;
        }
    }
    return 0;
}
