// The pair's write stage itself, in-process: every system call it makes
// refused in turn through the failure seam, the writer stopped at each of
// its steps while the program's decoder and export read, a reader whose
// two reads fall at any two steps, the writer killed or signalled at each
// step, a folder another writer holds, and a file system that fills up
// after the first temporary file. No reader may ever see one import's
// indices with another's colours, and no temporary file may be left.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <thread>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "seams/faults.h"
#include "screen/decoder.h"
#include "screen/screen_buffer.h"
#include "screen/screen_pair.h"
#include "tests/support/folders/temp_folder.h"
#include "tests/tools/tool_support.h"
#include "tools/orvessa_data/data_tool.h"
#include "tools/orvessa_data/file_steps.h"
#include "tools/orvessa_data/image_read.h"
#include "tools/orvessa_data/pair_files.h"

// This test's side of the failure seam: every operation asked about is
// recorded, the one at a chosen position in that list fails, and a test
// may act at each step while the writer waits for it.
static struct {
    std::vector<std::string> calls;
    int failAt = -1;
    std::function<void()> atStep;
    // While a step's reader exports the pair, its own file calls are not
    // the writer's steps.
    bool exporting = false;
    // Operations refused by name: every time (0), or only their nth call.
    std::vector<std::pair<std::string, int>> refusedByName;
} steps;

bool InjectedFailure(const char* operation)
{
    if (steps.exporting) {
        return false;
    }
    bool listed = false;
    for (const char* known : INJECTABLE_OPERATIONS) {
        listed = listed || strcmp(known, operation) == 0;
    }
    EXPECT_TRUE(listed) << operation << " is not in INJECTABLE_OPERATIONS";
    steps.calls.push_back(operation);
    if (steps.atStep) {
        steps.atStep();
    }
    int nth = int(std::count(steps.calls.begin(), steps.calls.end(), operation));
    for (const auto& refused : steps.refusedByName) {
        if (refused.first == operation && (refused.second == 0 || refused.second == nth)) {
            return true;
        }
    }
    return int(steps.calls.size()) - 1 == steps.failAt;
}

namespace {

// The two files as they lie in the folder, whole; an empty one means none.
struct PairFiles {
    std::vector<unsigned char> indexFile;
    std::vector<unsigned char> colourMapFile;
};

// What a reader shows: the indices and the colours.
struct Picture {
    std::vector<unsigned char> indices;
    std::vector<unsigned char> colours;
    bool operator==(const Picture& other) const { return indices == other.indices && colours == other.colours; }
};

// A folder before the write, and the picture the program shows of it.
struct OldPair {
    const char* name;
    PairFiles files;
    Picture shown;
};

struct WriteStageTest : ::testing::Test {
    TemporaryFolder folder;
    Picture newPicture = {std::vector<unsigned char>(SCREEN_PIXELS, 7),
                          std::vector<unsigned char>(COLOUR_MAP_BYTES, 9)};

    void SetUp() override
    {
        ASSERT_TRUE(EnterTemporaryFolder("write-stage", &folder));
        ASSERT_EQ(mkdir("data", 0755), 0);
        steps.calls.clear();
        steps.failAt = -1;
        steps.atStep = nullptr;
    }

    void TearDown() override
    {
        steps.failAt = -1;
        steps.atStep = nullptr;
        LeaveTemporaryFolder(&folder);
    }

    // One write of a picture over data/taverne; what ReplaceScreenPair said.
    bool WritePicture(const Picture& picture, std::string* problem)
    {
        std::string subject;
        return ReplaceScreenPair("data/taverne", picture.indices.data(), picture.colours.data(), &subject,
                                problem);
    }

    bool WriteNewPair(std::string* problem) { return WritePicture(newPicture, problem); }

    // The calls one write of the new picture over the old pair makes, in
    // order: the steps the tests fail, kill or interrupt the writer at, in
    // turn. Empty, after a failure, when that write does not succeed.
    std::vector<std::string> CallsOfAWriteOver(const OldPair& old);

    std::vector<OldPair> OldPairs();
};

}  // namespace

// Lays a pair's files down again; an empty file of it means none.
static void PutPair(const std::string& folder, const PairFiles& files)
{
    for (const char* extension : {".chk", ".cma"}) {
        std::string path = folder + "/taverne" + extension;
        const std::vector<unsigned char>& bytes = extension[2] == 'h' ? files.indexFile : files.colourMapFile;
        unlink(path.c_str());
        if (!bytes.empty()) {
            ASSERT_TRUE(WriteBytes(path, bytes));
        }
    }
}

std::vector<std::string> WriteStageTest::CallsOfAWriteOver(const OldPair& old)
{
    PutPair("data", old.files);
    steps.calls.clear();
    std::string problem;
    bool written = WriteNewPair(&problem);
    EXPECT_TRUE(written) << problem;
    return written ? steps.calls : std::vector<std::string>();
}

static PairFiles FilesIn(const std::string& folder)
{
    return {BytesOf(folder + "/taverne.chk"), BytesOf(folder + "/taverne.cma")};
}

// The names in the folder besides the pair's two.
static std::vector<std::string> OtherNames(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* listing = opendir(folder.c_str());
    while (struct dirent* entry = listing ? readdir(listing) : nullptr) {
        std::string name = entry->d_name;
        if (name != "." && name != ".." && name != "taverne.chk" && name != "taverne.cma") {
            names.push_back(name);
        }
    }
    if (listing) {
        closedir(listing);
    }
    return names;
}

// True when the index file ends with the trailer as import writes it.
static bool IndexFileTagged(const std::vector<unsigned char>& file)
{
    return file.size() >= INDEX_FILE_READ_BYTES && memcmp(file.data() + SCREEN_PIXELS, "ORVPAIR1", 8) == 0;
}

// The files hold the picture, written by an import: its bytes first, both trailers after.
static bool FilesAreImportOf(const PairFiles& files, const Picture& picture)
{
    return files.indexFile.size() == INDEX_FILE_READ_BYTES &&
           files.colourMapFile.size() == COLOUR_MAP_FILE_READ_BYTES &&
           std::equal(picture.indices.begin(), picture.indices.end(), files.indexFile.begin()) &&
           std::equal(picture.colours.begin(), picture.colours.end(), files.colourMapFile.begin());
}

// The pair in data/ as the data tool reads it (export's and check's reading).
static Picture ReadPicture(ScreenPairRead* how = nullptr)
{
    std::vector<unsigned char> indexFile(INDEX_FILE_READ_BYTES), colourMapFile(COLOUR_MAP_FILE_READ_BYTES);
    ScreenPairRead read;
    ReadScreenPair("data/taverne.chk", "data/taverne.cma", indexFile.data(), colourMapFile.data(), &read);
    if (how) {
        *how = read;
    }
    return {std::vector<unsigned char>(indexFile.begin(), indexFile.begin() + SCREEN_PIXELS),
            std::vector<unsigned char>(colourMapFile.begin(), colourMapFile.begin() + COLOUR_MAP_BYTES)};
}

static std::vector<unsigned char> Expand(const Picture& picture)
{
    std::vector<unsigned char> rgb(SCREEN_IMAGE_BYTES);
    ExpandIndexedPixels(picture.indices.data(), picture.colours.data(), rgb.data());
    return rgb;
}

// The program's own decode of data/taverne (entry 1) into a ScreenBuffer.
static std::vector<unsigned char> DecodeTaverne()
{
    std::vector<unsigned char> store(SCREEN_BUFFER_BYTES);
    ScreenBuffer = store.data();
    screenIndex = 1;
    DecodeNextScreen();
    ScreenBuffer = nullptr;
    store.resize(SCREEN_IMAGE_BYTES);
    return store;
}

// export's PNG of data/taverne, read back: its indices and palette.
static Picture ExportTaverne()
{
    char base[] = "data/taverne", output[] = "out.png";
    char* arguments[] = {base, output};
    fflush(stderr);
    int savedError = dup(2), quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, 2);
    steps.exporting = true;
    int status = RunExport(2, arguments);
    steps.exporting = false;
    fflush(stderr);
    dup2(savedError, 2);
    close(savedError);
    close(quiet);
    std::vector<unsigned char> file = BytesOf("out.png");
    unlink("out.png");
    struct stat info;
    if (status != 0 && stat("data/taverne.chk", &info) != 0 && stat("data/taverne.cma", &info) != 0) {
        // Export refuses a pair of which neither file is there, of which
        // the program shows zeros.
        return {std::vector<unsigned char>(SCREEN_PIXELS), std::vector<unsigned char>(COLOUR_MAP_BYTES)};
    }
    DecodedImage image;
    std::string problem;
    if (status != 0 || !DecodeImageBytes(file.data(), file.size(), &image, &problem) || !image.indexed) {
        return {};
    }
    return {image.pixels, std::vector<unsigned char>(image.palette, image.palette + 768)};
}

// The folders a write may meet: a plain pair as older versions wrote it,
// a pair an import wrote, none, and a colour map alone.
std::vector<OldPair> WriteStageTest::OldPairs()
{
    Picture some = {std::vector<unsigned char>(SCREEN_PIXELS), std::vector<unsigned char>(COLOUR_MAP_BYTES)};
    for (size_t n = 0; n < SCREEN_PIXELS; ++n) {
        some.indices[n] = static_cast<unsigned char>(n * 31 >> 3);
    }
    for (size_t n = 0; n < COLOUR_MAP_BYTES; ++n) {
        some.colours[n] = static_cast<unsigned char>(255 - n);
    }
    Picture imported = {std::vector<unsigned char>(SCREEN_PIXELS, 3),
                        std::vector<unsigned char>(COLOUR_MAP_BYTES, 200)};
    std::string problem;
    EXPECT_TRUE(WritePicture(imported, &problem)) << problem;
    PairFiles importedFiles = FilesIn("data");
    steps.calls.clear();
    Picture nothing = {std::vector<unsigned char>(SCREEN_PIXELS, 0),
                       std::vector<unsigned char>(COLOUR_MAP_BYTES, 0)};
    // Hand-made colour maps shorter and longer than 768 bytes: the program
    // reads what is there (the rest as zeros) and ignores what is past.
    std::vector<unsigned char> shortMap(some.colours.begin(), some.colours.begin() + 500), longMap = some.colours;
    longMap.resize(1000, 77);
    std::vector<unsigned char> shortShown = shortMap;
    shortShown.resize(COLOUR_MAP_BYTES, 0);
    return {
        {"a plain pair of an older version", {some.indices, some.colours}, some},
        {"a pair an import wrote", importedFiles, imported},
        {"no old pair", {{}, {}}, nothing},
        {"an old colour map alone", {{}, some.colours}, {nothing.indices, some.colours}},
        {"a plain pair with a short colour map", {some.indices, shortMap}, {some.indices, shortShown}},
        {"a plain pair with a long colour map", {some.indices, longMap}, some},
    };
}

TEST_F(WriteStageTest, EachCallRefusedInTurnKeepsTheOldPair)
{
    for (const OldPair& old : OldPairs()) {
        SCOPED_TRACE(old.name);
        // A write that succeeds names every call the write stage makes.
        std::vector<std::string> calls = CallsOfAWriteOver(old);
        std::string problem;
        for (const char* needed : {"lock", "mkstemp", "write", "fsync", "close", "rename"}) {
            EXPECT_NE(std::find(calls.begin(), calls.end(), needed), calls.end()) << needed;
        }
        for (size_t at = 0; at < calls.size(); ++at) {
            SCOPED_TRACE("call " + std::to_string(at) + ", " + calls[at] + ", refused");
            PutPair("data", old.files);
            steps.calls.clear();
            steps.failAt = int(at);
            bool written = WriteNewPair(&problem);
            steps.failAt = -1;
            if (calls[at] == "link" || calls[at] == "unlink") {
                // The old index file's second name is only an undo for a
                // failed second rename; a temporary file that would not go
                // is what the next write clears. A folder that cannot be
                // locked is not written.
                EXPECT_TRUE(written) << problem;
                EXPECT_TRUE(FilesAreImportOf(FilesIn("data"), newPicture));
                ASSERT_TRUE(WriteNewPair(&problem)) << problem;
                EXPECT_EQ(OtherNames("data"), std::vector<std::string>());
                continue;
            }
            EXPECT_FALSE(written);
            EXPECT_FALSE(problem.empty());
            EXPECT_EQ(FilesIn("data").indexFile, old.files.indexFile);
            EXPECT_EQ(FilesIn("data").colourMapFile, old.files.colourMapFile);
            EXPECT_EQ(OtherNames("data"), std::vector<std::string>());
        }
    }
}

// The writer waits at each step while the program decodes the pair and
// export writes its PNG: each shows the old picture or the new one.
TEST_F(WriteStageTest, ReadersAtEachStepSeeTheOldPictureOrTheNew)
{
    for (const OldPair& old : OldPairs()) {
        SCOPED_TRACE(old.name);
        PutPair("data", old.files);
        std::vector<unsigned char> oldScreen = Expand(old.shown), newScreen = Expand(newPicture);
        int stepsSeen = 0;
        steps.calls.clear();
        steps.atStep = [&] {
            SCOPED_TRACE("at step " + std::to_string(steps.calls.size() - 1) + ", " + steps.calls.back());
            std::vector<unsigned char> screen = DecodeTaverne();
            EXPECT_TRUE(screen == oldScreen || screen == newScreen);
            Picture exported = ExportTaverne();
            EXPECT_TRUE(exported == old.shown || exported == newPicture);
            ++stepsSeen;
        };
        std::string problem;
        EXPECT_TRUE(WriteNewPair(&problem)) << problem;
        steps.atStep = nullptr;
        EXPECT_GT(stepsSeen, 10);
        EXPECT_TRUE(DecodeTaverne() == newScreen);
    }
}

// A reader reads the index file at one step of the writer and the colour
// map at the same or a later one: every such pair of the files reads as the
// old picture or the new. Where it cannot tell (an old index file beside
// the new colour map), it reads both again, and from then on the index
// file is the import's, which is one of the pairs tried.
TEST_F(WriteStageTest, AReaderAcrossAnyTwoStepsSeesTheOldPictureOrTheNew)
{
    for (const OldPair& old : OldPairs()) {
        SCOPED_TRACE(old.name);
        PutPair("data", old.files);
        std::vector<PairFiles> states = {FilesIn("data")};
        steps.atStep = [&] { states.push_back(FilesIn("data")); };
        std::string problem;
        ASSERT_TRUE(WriteNewPair(&problem)) << problem;
        steps.atStep = nullptr;
        states.push_back(FilesIn("data"));
        for (size_t i = 0; i < states.size(); ++i) {
            for (size_t j = i; j < states.size(); ++j) {
                SCOPED_TRACE("index file of state " + std::to_string(i) + ", colour map of state " +
                             std::to_string(j));
                PutPair("data", {states[i].indexFile, states[j].colourMapFile});
                ScreenPairRead read;
                Picture picture = ReadPicture(&read);
                if (read.reads > 1) {
                    for (size_t later = j; later < states.size(); ++later) {
                        EXPECT_TRUE(IndexFileTagged(states[later].indexFile)) << "state " << later;
                    }
                } else {
                    EXPECT_TRUE(picture == old.shown || picture == newPicture);
                }
            }
        }
    }
}

// Runs the write in a child that sends itself (the process, as kill and
// Ctrl-C do) the signal at step at; the child's wait status. The child is
// set up as the import is: the signals taken first, then a thread that
// stands for the quantiser's, idle throughout, which the signal could
// otherwise be delivered to.
static int WriteInChildSignalledAt(WriteStageTest* test, size_t at, int signal, bool ignoredAtStart = false)
{
    fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        struct rlimit noCore = {0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        // As nohup starts a program: the signal ignored before the tool runs.
        if (ignoredAtStart) {
            std::signal(signal, SIG_IGN);
        }
        CatchEndingSignals();
        std::thread([] {
            for (;;) {
                pause();
            }
        }).detach();
        steps.calls.clear();
        steps.atStep = [at, signal] {
            if (steps.calls.size() - 1 == at) {
                kill(getpid(), signal);
            }
        };
        std::string problem;
        bool written = test->WriteNewPair(&problem);
        RestoreEndingSignals();
        _exit(written ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

// Killed at any step (SIGKILL, as a power cut stops it), the writer leaves
// the old picture or the new one for every reader, and at most its own
// temporary files, which the next write of the pair removes.
TEST_F(WriteStageTest, AWriterKilledAtAnyStepLeavesOnePictureAndTheNextWriteClearsUp)
{
    Picture third = {std::vector<unsigned char>(SCREEN_PIXELS, 11),
                     std::vector<unsigned char>(COLOUR_MAP_BYTES, 13)};
    for (const OldPair& old : OldPairs()) {
        SCOPED_TRACE(old.name);
        std::vector<std::string> calls = CallsOfAWriteOver(old);
        std::string problem;
        for (size_t at = 0; at < calls.size(); ++at) {
            SCOPED_TRACE("killed at call " + std::to_string(at) + ", " + calls[at]);
            PutPair("data", old.files);
            int status = WriteInChildSignalledAt(this, at, SIGKILL);
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
            Picture picture = ReadPicture();
            EXPECT_TRUE(picture == old.shown || picture == newPicture);
            EXPECT_TRUE(DecodeTaverne() == Expand(old.shown) || DecodeTaverne() == Expand(newPicture));
            for (const std::string& name : OtherNames("data")) {
                EXPECT_TRUE(name.rfind(".taverne.chk.", 0) == 0 || name.rfind(".taverne.cma.", 0) == 0)
                    << name;
            }
            steps.calls.clear();
            ASSERT_TRUE(WritePicture(third, &problem)) << problem;
            EXPECT_EQ(OtherNames("data"), std::vector<std::string>());
            EXPECT_TRUE(ReadPicture() == third);
        }
        steps.calls.clear();
    }
}

// A BASE as long as a name may be: what a writer killed in the middle of
// each temporary file leaves carries the shortened name, which the next
// write still knows as this BASE's.
TEST_F(WriteStageTest, ALongBasesLeftoversAreKnownByTheNextWrite)
{
    std::string base = "data/" + std::string(251, 'n');
    for (size_t writes : {1, 2}) {
        SCOPED_TRACE(std::to_string(writes) + " temporary files begun");
        fflush(nullptr);
        pid_t child = fork();
        if (child == 0) {
            size_t begun = 0;
            steps.atStep = [&] {
                if (steps.calls.back() == "write" && ++begun == 2 * writes - 1) {
                    raise(SIGKILL);
                }
            };
            std::string subject, problem;
            _exit(ReplaceScreenPair(base, newPicture.indices.data(), newPicture.colours.data(), &subject,
                                   &problem) ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        std::vector<std::string> left = OtherNames("data");
        ASSERT_EQ(left.size(), writes);
        for (const std::string& name : left) {
            EXPECT_LE(name.size(), 255u);
            EXPECT_EQ(name.rfind("." + std::string(200, 'n'), 0), 0u) << name;
        }
        std::string subject, problem;
        ASSERT_TRUE(ReplaceScreenPair(base, newPicture.indices.data(), newPicture.colours.data(), &subject,
                                     &problem)) << problem;
        std::vector<std::string> pair = {std::string(251, 'n') + ".chk", std::string(251, 'n') + ".cma"};
        std::vector<std::string> names = OtherNames("data");
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, pair);
        unlink((base + ".chk").c_str());
        unlink((base + ".cma").c_str());
    }
}

// True when the name is whole UTF-8: no character cut short or made of too many bytes.
static bool IsWholeUtf8(const std::string& name)
{
    for (size_t i = 0; i < name.size();) {
        unsigned char lead = static_cast<unsigned char>(name[i]);
        size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > name.size()) {
            return false;
        }
        for (size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(name[i + k]) & 0xC0) != 0x80) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

// BASEs as long as the folder's names allow, in one script and in others
// of two and three bytes a character: every name the write makes fits and
// is whole UTF-8 (a shortened one is cut between characters), and a failed
// second rename still puts the old pair back, its backup name fitting too.
TEST_F(WriteStageTest, ALongBaseInAnyScriptStillUndoesAFailedSecondRename)
{
    std::string twoBytes, threeBytes;
    for (int i = 0; i < 125; ++i) {
        twoBytes += "\u00e9";
    }
    for (int i = 0; i < 83; ++i) {
        threeBytes += "\u65e5";
    }
    for (const std::string& name : {std::string(240, 'n'), std::string(251, 'n'), twoBytes, threeBytes}) {
        SCOPED_TRACE(std::to_string(name.size()) + " bytes");
        std::string base = "data/" + name;
        std::vector<unsigned char> oldIndices(SCREEN_PIXELS, 3), oldColours(COLOUR_MAP_BYTES, 4);
        ASSERT_TRUE(WriteBytes(base + ".chk", oldIndices));
        ASSERT_TRUE(WriteBytes(base + ".cma", oldColours));
        std::vector<std::string> badNames;
        steps.atStep = [&] {
            for (const std::string& entry : OtherNames("data")) {
                if (entry.size() > 255 || !IsWholeUtf8(entry)) {
                    badNames.push_back(entry);
                }
            }
        };
        steps.calls.clear();
        steps.refusedByName = {{"rename", 2}};
        std::string subject, problem;
        bool written =
            ReplaceScreenPair(base, newPicture.indices.data(), newPicture.colours.data(), &subject, &problem);
        steps.refusedByName.clear();
        steps.atStep = nullptr;
        EXPECT_FALSE(written);
        EXPECT_EQ(badNames, std::vector<std::string>());
        EXPECT_EQ(BytesOf(base + ".chk"), oldIndices);
        EXPECT_EQ(BytesOf(base + ".cma"), oldColours);
        std::vector<std::string> names = OtherNames("data");
        std::sort(names.begin(), names.end());
        std::vector<std::string> pair = {name + ".chk", name + ".cma"};
        EXPECT_EQ(names, pair);
        unlink((base + ".chk").c_str());
        unlink((base + ".cma").c_str());
    }
}

// Any ending signal at any step ends the writer with that signal, leaving
// the old pair or the new one, whole, and nothing else.
TEST_F(WriteStageTest, AnInterruptAtAnyStepLeavesTheOldPairOrTheNewAndNothingElse)
{
    for (const OldPair& old : OldPairs()) {
        SCOPED_TRACE(old.name);
        std::vector<std::string> calls = CallsOfAWriteOver(old);
        for (size_t at = 0; at < calls.size(); ++at) {
            for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGXFSZ}) {
                SCOPED_TRACE("signal " + std::to_string(signal) + " at call " + std::to_string(at) + ", " +
                             calls[at]);
                PutPair("data", old.files);
                int status = WriteInChildSignalledAt(this, at, signal);
                EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
                PairFiles files = FilesIn("data");
                bool oldPair = files.indexFile == old.files.indexFile &&
                               files.colourMapFile == old.files.colourMapFile;
                EXPECT_TRUE(oldPair || FilesAreImportOf(files, newPicture));
                EXPECT_EQ(OtherNames("data"), std::vector<std::string>());
            }
        }
        steps.calls.clear();
    }
}

// Where the file system makes no hard links, the old index file is kept as
// a copy: a second rename that fails still puts the old pair back whole,
// and no file of the write is left.
TEST_F(WriteStageTest, AFailedSecondRenameWithoutHardLinksPutsTheOldPairBack)
{
    for (const OldPair& old : OldPairs()) {
        SCOPED_TRACE(old.name);
        if (old.files.indexFile.empty()) {
            continue;
        }
        PutPair("data", old.files);
        steps.calls.clear();
        steps.refusedByName = {{"link", 0}, {"rename", 2}};
        std::string problem;
        bool written = WriteNewPair(&problem);
        steps.refusedByName.clear();
        EXPECT_FALSE(written);
        EXPECT_EQ(problem, "cannot replace data/taverne.cma (Input/output error)");
        EXPECT_EQ(FilesIn("data").indexFile, old.files.indexFile);
        EXPECT_EQ(FilesIn("data").colourMapFile, old.files.colourMapFile);
        EXPECT_EQ(OtherNames("data"), std::vector<std::string>());
    }
}

// A signal the writer was started ignoring (SIGHUP under nohup) stays
// ignored: the write goes on to the new pair and ends with success.
TEST_F(WriteStageTest, ASignalIgnoredAtStartStaysIgnored)
{
    OldPair old = OldPairs()[0];
    std::vector<std::string> calls = CallsOfAWriteOver(old);
    for (size_t at = 0; at < calls.size(); ++at) {
        SCOPED_TRACE("SIGHUP at call " + std::to_string(at) + ", " + calls[at]);
        PutPair("data", old.files);
        int status = WriteInChildSignalledAt(this, at, SIGHUP, true);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_TRUE(FilesAreImportOf(FilesIn("data"), newPicture));
    }
    steps.calls.clear();
}

// While another writer holds the folder the write waits, then gives up
// saying so, and leaves that writer's temporary files alone.
TEST_F(WriteStageTest, AFolderAnotherWriterHoldsIsLeftAloneAndSaidToBeBusy)
{
    PairFiles old = {std::vector<unsigned char>(SCREEN_PIXELS, 1), std::vector<unsigned char>(COLOUR_MAP_BYTES, 2)};
    PutPair("data", old);
    ASSERT_TRUE(WriteBytes("data/.taverne.chk.AbC123", {1}));
    int holder = open("data", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    std::string problem;
    // Each pause is 20 ms longer than asked for, as a loaded machine or a
    // laptop's timer slack makes it: the wait is still 5 s of clock time.
    prctl(PR_SET_TIMERSLACK, 20000000UL);
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(WriteNewPair(&problem));
    double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    prctl(PR_SET_TIMERSLACK, 0UL);
    close(holder);
    EXPECT_EQ(problem, "the folder data is busy: another orvessa-data import has been writing into it for 5 "
                       "seconds; nothing was written");
    EXPECT_GE(waited, 5.0);
    EXPECT_LT(waited, 15.0) << "the give-up counted pauses, not time";

    // The writer's lock is exclusive: even a shared hold of the folder keeps it out.
    int reader = open("data", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(reader, 0);
    ASSERT_EQ(flock(reader, LOCK_SH), 0);
    intptr_t lock = 0;
    EXPECT_FALSE(TryWriterLock("data", &lock));
    EXPECT_EQ(errno, EWOULDBLOCK);
    close(reader);
    EXPECT_EQ(FilesIn("data").indexFile, old.indexFile);
    EXPECT_EQ(OtherNames("data"), std::vector<std::string>({".taverne.chk.AbC123"}));
}

// A tmpfs of its own, mounted over a folder of the test's and unmounted again.
struct MountedTmpfs {
    std::string path;
    bool mounted = false;
    ~MountedTmpfs()
    {
        if (mounted) {
            umount2(path.c_str(), MNT_DETACH);
        }
    }
};

TEST_F(WriteStageTest, AFileSystemFullAfterTheFirstTemporaryKeepsTheOldPair)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    }
    MountedTmpfs full;
    full.path = folder.path + "/small";
    ASSERT_EQ(mkdir(full.path.c_str(), 0755), 0);
    // Room for the old pair and one more index file with its trailer, to
    // the page: the new index file's temporary fits, the colour map's does not.
    long page = sysconf(_SC_PAGESIZE);
    long pages = (long(SCREEN_PIXELS) + page - 1) / page + (long(INDEX_FILE_READ_BYTES) + page - 1) / page +
                 (long(COLOUR_MAP_BYTES) + page - 1) / page;
    std::string options = "size=" + std::to_string(pages * page);
    if (mount("tmpfs", full.path.c_str(), "tmpfs", 0, options.c_str()) != 0) {
        GTEST_SKIP() << "this machine does not let the test mount a tmpfs (" << strerror(errno) << ")";
    }
    full.mounted = true;
    PairFiles old = {std::vector<unsigned char>(SCREEN_PIXELS, 1), std::vector<unsigned char>(COLOUR_MAP_BYTES, 2)};
    PutPair(full.path, old);
    std::string subject, problem;
    bool written = ReplaceScreenPair(full.path + "/taverne", newPicture.indices.data(), newPicture.colours.data(),
                                    &subject, &problem);
    EXPECT_FALSE(written);
    EXPECT_EQ(problem, "cannot write the new " + full.path +
                           "/taverne.cma (No space left on device); nothing was replaced");
    // The index file's temporary was whole before the file system filled:
    // the colour map's was begun.
    EXPECT_EQ(std::count(steps.calls.begin(), steps.calls.end(), std::string("mkstemp")), 2);
    EXPECT_EQ(FilesIn(full.path).indexFile, old.indexFile);
    EXPECT_EQ(FilesIn(full.path).colourMapFile, old.colourMapFile);
    EXPECT_EQ(OtherNames(full.path), std::vector<std::string>());
}
