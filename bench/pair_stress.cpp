// The screen pair under load, for the figures behind its rule (not a timed
// test): two imports of one BASE racing, an export racing an import, the
// program's own decoder reading while imports run, and imports interrupted
// at random moments. Each try's outcome is checked: a pair is two files of
// one import (the same tag, one picture's bytes), an export or a decode
// shows one picture whole, an interrupted import leaves the old pair or the
// new one, nothing else in the folder, and ends with its signal.
//   bench_pair_stress [TRIES]     (in a fresh temporary folder)
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "screen/decoder.h"
#include "screen/screen_buffer.h"
#include "screen/screen_pair.h"

extern char** environ;

namespace {

// A picture's bytes: indices and colours.
struct Picture {
    std::vector<unsigned char> indices;
    std::vector<unsigned char> colours;
};

}  // namespace

static std::vector<unsigned char> FileBytes(const std::string& path)
{
    std::vector<unsigned char> bytes;
    FILE* file = fopen(path.c_str(), "rb");
    if (!file) {
        return bytes;
    }
    unsigned char buffer[65536];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) {
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    fclose(file);
    return bytes;
}

// Starts orvessa-data with the arguments, its output thrown away.
static pid_t StartTool(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    std::string tool = ORVESSA_DATA_BINARY;
    argv.push_back(const_cast<char*>(tool.c_str()));
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        child = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

static int WaitFor(pid_t child)
{
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

static int RunToolNow(const std::vector<std::string>& arguments)
{
    int status = WaitFor(StartTool(arguments));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The pair BASE as it lies: which of the pictures its files are (0, 1), or
// -1 when they are not one import's files of one of them.
static int PairIs(const std::string& base, const Picture* pictures)
{
    std::vector<unsigned char> index = FileBytes(base + ".chk"), colourMap = FileBytes(base + ".cma");
    if (index.size() != INDEX_FILE_READ_BYTES || colourMap.size() != COLOUR_MAP_FILE_READ_BYTES ||
        memcmp(index.data() + SCREEN_PIXELS + PAIR_MARK_BYTES, colourMap.data() + COLOUR_MAP_BYTES + PAIR_MARK_BYTES,
               PAIR_TAG_BYTES) != 0) {
        return -1;
    }
    for (int p = 0; p < 2; ++p) {
        if (std::equal(pictures[p].indices.begin(), pictures[p].indices.end(), index.begin()) &&
            std::equal(pictures[p].colours.begin(), pictures[p].colours.end(), colourMap.begin())) {
            return p;
        }
    }
    return -1;
}

// Names in data/ that are neither a pair's file nor a picture's PNG.
static int StrayNames()
{
    int stray = 0;
    DIR* listing = opendir("data");
    while (struct dirent* entry = listing ? readdir(listing) : nullptr) {
        stray += entry->d_name[0] == '.' && strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0;
    }
    if (listing) {
        closedir(listing);
    }
    return stray;
}

static const char* PNGS[2] = {"a.png", "b.png"};

// Two imports of different pictures into one BASE at once.
static void RaceImports(int tries, const Picture* pictures)
{
    int mixed = 0, failed = 0;
    for (int i = 0; i < tries; ++i) {
        pid_t first = StartTool({"import", PNGS[0], "data/taverne"});
        pid_t second = StartTool({"import", PNGS[1], "data/taverne"});
        failed += WaitFor(first) != 0;
        failed += WaitFor(second) != 0;
        mixed += PairIs("data/taverne", pictures) < 0;
    }
    printf("FIGURE two_imports_racing tries %d mixed %d failed %d stray %d\n", tries, mixed, failed, StrayNames());
}

// An export of BASE while an import replaces it.
static void RaceExport(int tries)
{
    std::vector<unsigned char> expected[2] = {FileBytes(PNGS[0]), FileBytes(PNGS[1])};
    int mixed = 0;
    for (int i = 0; i < tries; ++i) {
        pid_t import = StartTool({"import", PNGS[i % 2], "data/taverne"});
        pid_t exporter = StartTool({"export", "data/taverne", "out.png"});
        WaitFor(import);
        WaitFor(exporter);
        std::vector<unsigned char> png = FileBytes("out.png");
        mixed += png != expected[0] && png != expected[1];
    }
    printf("FIGURE export_racing_import tries %d mixed %d\n", tries, mixed);
}

// The program's decoder on data/taverne while a child imports tries times.
static void DecodeWhileImporting(int tries, const Picture* pictures)
{
    std::vector<unsigned char> screens[2];
    for (int p = 0; p < 2; ++p) {
        screens[p].resize(SCREEN_IMAGE_BYTES);
        ExpandIndexedPixels(pictures[p].indices.data(), pictures[p].colours.data(), screens[p].data());
    }
    fflush(nullptr);
    pid_t importer = fork();
    if (importer == 0) {
        for (int i = 0; i < tries; ++i) {
            RunToolNow({"import", PNGS[i % 2], "data/taverne"});
        }
        _exit(0);
    }
    std::vector<unsigned char> store(SCREEN_BUFFER_BYTES);
    ScreenBuffer = store.data();
    long decodes = 0, mixed = 0;
    int status = 0;
    while (waitpid(importer, &status, WNOHANG) == 0) {
        screenIndex = 1;
        DecodeNextScreen();
        ++decodes;
        mixed += memcmp(store.data(), screens[0].data(), SCREEN_IMAGE_BYTES) != 0 &&
                 memcmp(store.data(), screens[1].data(), SCREEN_IMAGE_BYTES) != 0;
    }
    ScreenBuffer = nullptr;
    printf("FIGURE decoder_during_imports imports %d decodes %ld mixed %ld\n", tries, decodes, mixed);
}

// Imports cut by SIGINT or SIGTERM after a random delay up to a little
// more than an import takes.
static void InterruptImports(int tries, const Picture* pictures)
{
    auto start = std::chrono::steady_clock::now();
    RunToolNow({"import", PNGS[0], "data/taverne"});
    double importMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::mt19937 random(12345);
    std::uniform_real_distribution<double> delay(0.0, importMs * 1.2);
    int mixed = 0, stray = 0, badStatus = 0, cut = 0;
    for (int i = 0; i < tries; ++i) {
        int signal = i % 2 ? SIGTERM : SIGINT;
        pid_t import = StartTool({"import", PNGS[i % 2], "data/taverne"});
        usleep(useconds_t(delay(random) * 1000));
        kill(import, signal);
        int status = WaitFor(import);
        bool finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        bool signalled = WIFSIGNALED(status) && WTERMSIG(status) == signal;
        cut += signalled;
        badStatus += !finished && !signalled;
        mixed += PairIs("data/taverne", pictures) < 0;
        int left = StrayNames();
        stray += left > 0;
        if (left > 0) {
            RunToolNow({"import", PNGS[0], "data/taverne"});
        }
    }
    printf("FIGURE interrupted_imports tries %d cut %d mixed %d stray %d bad_status %d import_ms %.1f\n", tries, cut,
           mixed, stray, badStatus, importMs);
}

int main(int argc, char** argv)
{
    int tries = argc > 1 ? atoi(argv[1]) : 1000;
    char folder[] = "/tmp/orvessa-pair-stress-XXXXXX";
    if (!mkdtemp(folder) || chdir(folder) != 0) {
        perror("bench_pair_stress: temporary folder");
        return 1;
    }
    // Two different pictures, and what an import makes of each.
    if (RunToolNow({"sample", "data"}) != 0 || RunToolNow({"export", "data/residenz", PNGS[0]}) != 0 ||
        RunToolNow({"export", "data/taverne", PNGS[1]}) != 0) {
        fprintf(stderr, "bench_pair_stress: the sample pictures could not be made\n");
        return 1;
    }
    Picture pictures[2];
    for (int p = 0; p < 2; ++p) {
        std::string base = std::string("data/reference") + char('a' + p);
        RunToolNow({"import", PNGS[p], base});
        pictures[p].indices = FileBytes(base + ".chk");
        pictures[p].colours = FileBytes(base + ".cma");
        pictures[p].indices.resize(SCREEN_PIXELS);
        pictures[p].colours.resize(COLOUR_MAP_BYTES);
    }
    RaceImports(tries, pictures);
    RaceExport(tries);
    DecodeWhileImporting(tries, pictures);
    InterruptImports(tries, pictures);
    std::string remove = std::string("rm -rf ") + folder;
    return system(remove.c_str()) == 0 ? 0 : 1;
}
