// orvessa-data.exe under Wine beside the Linux build's orvessa-data: every
// command run by both on the same files, their statuses, messages and
// written files compared (names in any script among them), what a Windows
// console shows of the tool's text, and a pair imported on Windows shown by
// orvessa.exe under Wine, from folders in any script too.
#include "tests/support/program/program_session.h"

#include <X11/keysym.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "harness/png_writer.h"
#include "harness/wine.h"
#include "harness/x11_keys.h"
#include "harness/x11_windows.h"
#include "tests/support/folders/whole_files.h"
#include "tests/support/shell/sample_folder.h"
#include "tests/support/program/screen_pictures.h"
#include "tests/support/folders/temp_folder.h"

namespace {

// What one run of either tool left: its status and what it said, with
// Windows' line ends and folder separators read as Linux's.
struct ToolRun {
    int status = -2;
    std::string message;
};

// The four colours of the fixture picture, one a quadrant, far from the
// sample screens' and the cube's.
const Colour QUADRANT_COLOURS[4] = {{{250, 20, 140}}, {{20, 200, 230}}, {{240, 230, 20}}, {{120, 60, 200}}};

// A 640 x 480 picture of four coloured quadrants, as PNG.
bool WriteQuadrantPicture(const std::string& path)
{
    std::vector<unsigned char> rgb(640 * 480 * 3);
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            const Colour& colour = QUADRANT_COLOURS[(y >= 240 ? 2 : 0) + (x >= 320 ? 1 : 0)];
            std::copy(colour.rgb, colour.rgb + 3, &rgb[3 * (size_t(y) * 640 + x)]);
        }
    }
    return WritePng(path, rgb.data(), 640, 480);
}

// A picture whose colours tie wherever the quantiser sorts them: 320
// colours, each on exactly as many pixels (blocks of 32 x 30), of the size
// given, cut from a 640 x 480 pattern or repeating it.
bool WriteTiedColoursPicture(const std::string& path, int width, int height)
{
    std::vector<unsigned char> rgb(size_t(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned block = unsigned((y % 480) / 30 * 20 + (x % 640) / 32);
            unsigned char* pixel = &rgb[3 * (size_t(y) * width + x)];
            pixel[0] = static_cast<unsigned char>(block * 37 % 251);
            pixel[1] = static_cast<unsigned char>(block * 91 % 241);
            pixel[2] = static_cast<unsigned char>(block * 53 % 239);
        }
    }
    return WritePng(path, rgb.data(), width, height);
}

// The fixture pictures, the same in both tools' folders: the quadrants, the
// photograph, the photograph cut short, the quadrants with a byte of their
// pixel data changed (its checksum no longer matches), and pictures whose
// colours tie, of the screen's size and of odd ones.
bool WritePictures(const std::string& folder)
{
    std::vector<unsigned char> photo;
    std::vector<unsigned char> quadrants;
    if (!WriteQuadrantPicture(folder + "/quads.png") || !ReadBytes(folder + "/quads.png", &quadrants) ||
        !ReadBytes(ORVESSA_PHOTO, &photo) || !WriteBytes(folder + "/photo.jpg", photo) ||
        !WriteTiedColoursPicture(folder + "/ties.png", 640, 480) ||
        !WriteTiedColoursPicture(folder + "/ties-odd.png", 641, 479)) {
        return false;
    }
    std::vector<unsigned char> cut(photo.begin(), photo.begin() + 3000);
    quadrants[quadrants.size() - 20] ^= 0x55;
    return WriteBytes(folder + "/cut.jpg", cut) && WriteBytes(folder + "/bad.png", quadrants);
}

std::string AsLinuxText(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

// The text without the " (found as NAME)" notes of names found ignoring case.
std::string WithoutCaseFinds(std::string text)
{
    for (size_t start; (start = text.find(" (found as ")) != std::string::npos;) {
        text.erase(start, text.find(')', start) + 1 - start);
    }
    return text;
}

// The run's status within a generous bound (-2 past it, the run killed),
// and its output.
ToolRun Finish(ProgramRun* run)
{
    ToolRun result;
    if (WaitForProgramExit(run, EXIT_WAIT_MS)) {
        result.status = run->exitStatus;
    }
    KillProgram(run);
    result.message = AsLinuxText(ReadProgramLog(*run));
    return result;
}

class DataToolWineTest : public ProgramSessionTest {
protected:
    void SetUp() override
    {
        wine.prefix = HoldFreeWinePrefix(
            WinePrefixList(getenv("ORVESSA_WINE_PREFIXES"), ORVESSA_WINE_PREFIX), 10 * 60 * 1000);
        ASSERT_NE(wine.prefix, "") << "no Wine prefix came free";
        ASSERT_TRUE(OpenSession("1024x768x24", &session));
        wine.display = session.server.name;
        // A server keeps the display it started on: this test's is new.
        ASSERT_TRUE(EndWineServer(wine));
        linuxFolder = MakeSampleFolder(ORVESSA_SAMPLE_DIR, true);
        ASSERT_NE(linuxFolder, "");
        ASSERT_TRUE(WritePictures(session.folder) && WritePictures(linuxFolder));
    }

    void TearDown() override
    {
        if (!wine.display.empty()) {
            EndWineServer(wine);
        }
        if (!linuxFolder.empty()) {
            RemoveFolder(linuxFolder);
        }
        ProgramSessionTest::TearDown();
    }

    // The Windows tool in the session's folder, its paths written the
    // Windows way (unless asTyped); once more when Wine's loader failed the start.
    ToolRun RunWindowsTool(std::vector<std::string> arguments, bool asTyped = false)
    {
        for (std::string& argument : arguments) {
            if (!asTyped) {
                std::replace(argument.begin(), argument.end(), '/', '\\');
            }
        }
        arguments.insert(arguments.begin(), ORVESSA_WINDOWS_DATA_TOOL);
        ToolRun result;
        for (int attempt = 0; attempt < 3; ++attempt) {
            ProgramRun run = {};
            if (!StartWineProgram(wine, arguments, session.folder, session.folder + "/tool.log", &run)) {
                break;
            }
            result = Finish(&run);
            if (!WineLoaderFailed(run)) {
                break;
            }
        }
        return result;
    }

    ToolRun RunLinuxTool(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), ORVESSA_LINUX_DATA_TOOL);
        ProgramRun run = {};
        if (!StartProgram(arguments, linuxFolder, {}, linuxFolder + "/tool.log", &run)) {
            return ToolRun{};
        }
        return Finish(&run);
    }

    // Runs both with the same arguments; both must end alike and say the
    // same, but for one difference of the systems: Windows' file system
    // finds Data/vrq.bmp as it is written, where Linux's tool says which
    // name, differing in case, it found it by.
    int RunBoth(const std::vector<std::string>& arguments)
    {
        ToolRun onWindows = RunWindowsTool(arguments);
        ToolRun onLinux = RunLinuxTool(arguments);
        EXPECT_EQ(onWindows.status, onLinux.status);
        EXPECT_EQ(onWindows.message, WithoutCaseFinds(onLinux.message));
        return onWindows.status;
    }

    // What a Windows console shows of the Windows tool's run: started by
    // Wine in a terminal (a private tmux server's), which Wine makes the
    // console, and read from the terminal's screen once the run has ended.
    // Empty when the run did not end in time.
    std::string RunInConsole(std::vector<std::string> arguments)
    {
        std::string script = "wine '" ORVESSA_WINDOWS_DATA_TOOL "'";
        for (std::string& argument : arguments) {
            std::replace(argument.begin(), argument.end(), '/', '\\');
            EXPECT_EQ(argument.find('\''), std::string::npos) << "no quote can be in " << argument;
            script += " '" + argument + "'";
        }
        script += "; echo \"[status $?]\"; sleep 600";
        // A server of its own each time: a new session on the socket of one
        // still ending meets that server as it goes ("server exited
        // unexpectedly").
        std::string socket = session.folder + "/console-" + std::to_string(++consoles) + ".tmux";
        std::vector<std::string> environment = WineEnvironment(wine);
        ProgramRun start = {};
        std::vector<std::string> tmux = {"tmux", "-S", socket, "-f", "/dev/null", "new-session", "-d",
                                         "-x", "400", "-y", "50", "sh", "-c", script};
        if (!StartProgram(tmux, session.folder, environment, "", &start) ||
            !WaitForProgramExit(&start, EXIT_WAIT_MS) || start.exitStatus != 0) {
            KillProgram(&start);
            ADD_FAILURE() << "tmux did not start";
            return "";
        }
        std::string screen;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(EXIT_WAIT_MS);
        while (screen.find("[status ") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            ProgramRun capture = {};
            if (StartProgram({"tmux", "-S", socket, "capture-pane", "-p", "-J"}, session.folder, environment,
                             session.folder + "/console.txt", &capture) &&
                WaitForProgramExit(&capture, EXIT_WAIT_MS)) {
                screen = ReadProgramLog(capture);
            }
            KillProgram(&capture);
        }
        ProgramRun end = {};
        if (StartProgram({"tmux", "-S", socket, "kill-server"}, session.folder, environment, "/dev/null",
                         &end)) {
            WaitForProgramExit(&end, EXIT_WAIT_MS);
        }
        KillProgram(&end);
        return screen.find("[status ") == std::string::npos ? "" : screen;
    }

    // The same file, relative to each tool's folder, byte for byte; but for
    // the 16 bytes at tagAt, where import puts each import's own random tag,
    // and, with replacedTag, the 8 after it: the fingerprint of the colour
    // map it replaced, which holds that import's tag.
    void ExpectSameFile(const std::string& name, size_t tagAt = 0, bool replacedTag = false)
    {
        std::vector<unsigned char> onWindows;
        std::vector<unsigned char> onLinux;
        ASSERT_TRUE(ReadBytes(session.folder + "/" + name, &onWindows)) << name;
        ASSERT_TRUE(ReadBytes(linuxFolder + "/" + name, &onLinux)) << name;
        for (std::vector<unsigned char>* file : {&onWindows, &onLinux}) {
            size_t ignored = replacedTag ? 24 : 16;
            if (tagAt > 0 && file->size() >= tagAt + ignored) {
                std::fill(file->begin() + long(tagAt), file->begin() + long(tagAt + ignored), 0);
            }
        }
        EXPECT_TRUE(onWindows == onLinux) << name << " differs between Windows and Linux";
    }

    // orvessa.exe started in folder shows the imported quads.png as its
    // first screen, and ends with 0 on a close request.
    void ExpectProgramShowsQuadsAndCloses(const std::string& folder)
    {
        ASSERT_TRUE(StartWineProgram(wine, {ORVESSA_WINDOWS_EXE}, folder, session.folder + "/orvessa.log",
                                     &session.run));
        Window window = WaitForProgramWindow(&session);
        ASSERT_NE(window, 0u);
        PictureExpectation expected = {
            {QUADRANT_COLOURS[0], QUADRANT_COLOURS[1], QUADRANT_COLOURS[2], QUADRANT_COLOURS[3]}, {}, 3000, 0,
            false};
        std::string counts;
        EXPECT_TRUE(WaitForPicture(session.display, window, expected, PICTURE_WAIT_MS, &counts)) << counts;
        ASSERT_TRUE(SendCloseRequest(session.display, window));
        EXPECT_EQ(ProgramExitStatus(&session), 0);
    }

    WineSetup wine;
    std::string linuxFolder;
    int consoles = 0;
};

struct ImportCase {
    const char* name;
    std::vector<std::string> arguments;
    int status;
};

const ImportCase IMPORT_CASES[] = {
    {"ExactSizePng", {"import", "quads.png", "data/taverne"}, 0},
    {"PhotoFit", {"import", "--fit", "photo.jpg", "data/taverne"}, 0},
    {"PhotoFill", {"import", "--fill", "photo.jpg", "data/taverne"}, 0},
    {"PhotoFillNoDither", {"import", "--fill", "--no-dither", "photo.jpg", "data/taverne"}, 0},
    {"CubeBitmapFit", {"import", "--fit", "data/vrq.bmp", "data/taverne"}, 0},
    {"TiedColours", {"import", "--no-dither", "ties.png", "data/taverne"}, 0},
    {"TiedColoursDithered", {"import", "ties.png", "data/taverne"}, 0},
    {"TiedColoursOddFit", {"import", "--fit", "ties-odd.png", "data/taverne"}, 0},
    {"TiedColoursOddFill", {"import", "--fill", "ties-odd.png", "data/taverne"}, 0},
    {"PhotoFillOntoResidenzColours",
     {"import", "--fill", "--palette", "data/residenz", "photo.jpg", "data/taverne"},
     0},
    {"WrongSize", {"import", "photo.jpg", "data/taverne"}, 1},
    {"TruncatedJpeg", {"import", "--fill", "cut.jpg", "data/taverne"}, 1},
    {"DamagedPng", {"import", "bad.png", "data/taverne"}, 1},
    {"MissingPicture", {"import", "--fit", "missing.png", "data/taverne"}, 1},
    {"NoBase", {"import", "photo.jpg"}, 2},
};

class ImportWineTest : public DataToolWineTest, public testing::WithParamInterface<ImportCase> {};

}  // namespace

// A picture the tool takes gives the same pair on both systems; one it
// refuses leaves the old pair as it was, with no file of the attempt left.
TEST_P(ImportWineTest, EndsAndWritesAsTheLinuxTool)
{
    const ImportCase& row = GetParam();
    std::vector<unsigned char> oldIndices;
    std::vector<unsigned char> oldColours;
    ASSERT_TRUE(ReadBytes(session.folder + "/data/taverne.chk", &oldIndices));
    ASSERT_TRUE(ReadBytes(session.folder + "/data/taverne.cma", &oldColours));

    EXPECT_EQ(RunBoth(row.arguments), row.status);

    // Where each import's tag is (screen/screen_pair.h): past the picture and an 8-byte mark.
    ExpectSameFile("data/taverne.chk", 307200 + 8);
    ExpectSameFile("data/taverne.cma", 768 + 8);
    std::vector<unsigned char> indices;
    std::vector<unsigned char> colours;
    ASSERT_TRUE(ReadBytes(session.folder + "/data/taverne.chk", &indices));
    ASSERT_TRUE(ReadBytes(session.folder + "/data/taverne.cma", &colours));
    EXPECT_EQ(indices == oldIndices && colours == oldColours, row.status != 0);
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(session.folder + "/data")) {
        EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path() << " was left behind";
        ++files;
    }
    EXPECT_EQ(files, 5u);
}

INSTANTIATE_TEST_SUITE_P(Pictures, ImportWineTest, testing::ValuesIn(IMPORT_CASES),
                         [](const testing::TestParamInfo<ImportCase>& info) { return info.param.name; });

// Screens of the indexed formats (the import fuzzer's seeds of the screen's
// size): each imported as it is gives the same pair on both systems, giflib
// cross-built from Debian's source decoding as Debian's own does.
TEST_F(DataToolWineTest, IndexedFormatsGiveTheSamePairAsOnLinux)
{
    std::filesystem::path seeds =
        std::filesystem::path(ORVESSA_PHOTO).parent_path().parent_path() / "tests" / "fuzz" / "corpus" / "import";
    for (const char* name : {"screen_640x480_interlaced.gif", "screen_640x480_4planes.pcx", "screen_640x480_rle.tga",
                             "screen_640x480_6planes.lbm", "screen_640x480_rle4.bmp"}) {
        SCOPED_TRACE(name);
        std::vector<unsigned char> bytes;
        ASSERT_TRUE(ReadBytes((seeds / name).string(), &bytes));
        ASSERT_TRUE(WriteBytes(session.folder + "/" + name, bytes) && WriteBytes(linuxFolder + "/" + name, bytes));
        EXPECT_EQ(RunBoth({"import", name, "data/taverne"}), 0);
        // The index file names the map it replaced: the last import's, tagged apart on each system.
        ExpectSameFile("data/taverne.chk", 307200 + 8, true);
        ExpectSameFile("data/taverne.cma", 768 + 8);
    }
}

// Names Windows keeps for its devices, and a colon that would make a hidden
// stream, are refused before anything is written, saying why; a drive's
// colon is a file. Windows' own rules, so the Windows tool alone.
TEST_F(DataToolWineTest, DeviceNamesAndStreamsAreRefusedSayingWhy)
{
    struct Case {
        std::vector<std::string> arguments;
        const char* said;
    } cases[] = {
        {{"import", "quads.png", "data/CON"}, "is a name Windows keeps for a device"},
        {{"import", "quads.png", "data/aux"}, "is a name Windows keeps for a device"},
        {{"import", "quads.png", "data/com1"}, "is a name Windows keeps for a device"},
        {{"import", "quads.png", "data/a:b"}, "holds ':', which Windows takes for a hidden stream"},
        {{"export", "data/residenz", "aux.png"}, "is a name Windows keeps for a device"},
        {{"export", "data/residenz", "nul"}, "is a name Windows keeps for a device"},
        {{"export", "data/residenz", "shot.png:hidden"}, "holds ':', which Windows takes for a hidden stream"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.arguments.back());
        ToolRun run = RunWindowsTool(test.arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.message.find(test.said), std::string::npos) << run.message;
    }
    for (const auto& entry : std::filesystem::directory_iterator(session.folder + "/data")) {
        std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "residenz.chk" || name == "residenz.cma" || name == "taverne.chk" ||
                    name == "taverne.cma" || name == "vrq.bmp")
            << name << " was written";
    }
    EXPECT_FALSE(std::filesystem::exists(session.folder + "/shot.png"));

    // "/?" is help, as for Windows' own commands.
    ToolRun help = RunWindowsTool({"/?"}, true);
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.message.find("usage: orvessa-data COMMAND"), std::string::npos) << help.message;

    // A read-only pair file (attrib +r; Wine takes it from the missing write
    // permission) is not replaced, and nothing of the attempt is left.
    std::string target = session.folder + "/data/taverne.chk";
    std::filesystem::permissions(target, std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                             std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
    ToolRun readOnly = RunWindowsTool({"import", "quads.png", "data/taverne"});
    std::filesystem::permissions(target, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    EXPECT_EQ(readOnly.status, 1);
    EXPECT_NE(readOnly.message.find("data/taverne.chk: is read-only; nothing was written"), std::string::npos)
        << readOnly.message;
    for (const auto& entry : std::filesystem::directory_iterator(session.folder + "/data")) {
        EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path() << " was left behind";
    }
}

// A sample pair and a pair imported from the photograph export to the same
// PNG bytes (the same libpng and zlib on both).
TEST_F(DataToolWineTest, ExportWritesTheLinuxToolsPng)
{
    EXPECT_EQ(RunBoth({"export", "data/residenz", "residenz.png"}), 0);
    ExpectSameFile("residenz.png");
    ASSERT_EQ(RunBoth({"import", "--fill", "photo.jpg", "data/taverne"}), 0);
    EXPECT_EQ(RunBoth({"export", "data/taverne", "photo.png"}), 0);
    ExpectSameFile("photo.png");
}

// check's verdicts on the sample folder, then with a colour map and then the
// cube bitmap gone, as the Linux tool gives them.
TEST_F(DataToolWineTest, CheckJudgesAFolderAsTheLinuxTool)
{
    EXPECT_EQ(RunBoth({"check", "."}), 0);
    for (const char* gone : {"data/taverne.cma", "data/vrq.bmp"}) {
        std::filesystem::remove(session.folder + "/" + std::string(gone));
        std::filesystem::remove(linuxFolder + "/" + std::string(gone));
        EXPECT_EQ(RunBoth({"check", "."}), 1) << "without " << gone;
    }
}

// Names in scripts beyond any one ANSI code page: Windows' own Latin-1
// (which the ANSI calls did read), Cyrillic, Chinese and Japanese, an emoji
// (a pair of UTF-16 surrogates), each with a space.
struct NameCase {
    const char* label;
    std::string name;
};

const NameCase NAME_CASES[] = {
    {"Latin1", "Gr\u00fc\u00dfe caf\u00e9"},
    {"Cyrillic", "\u0444\u043e\u0442\u043e \u0434\u043e\u043c"},
    {"Cjk", "\u5199\u771f \u30c7\u30fc\u30bf"},
    {"Emoji", "\U0001F600 pic"},
};

// The row by its label in the tests' names and messages.
void PrintTo(const NameCase& row, std::ostream* out)
{
    *out << row.label;
}

class NameWineTest : public DataToolWineTest, public testing::WithParamInterface<NameCase> {};

// Every name the tool takes, in the row's script: the folder sample
// writes and check enters, the picture import reads (and names in its
// refusal), the pair it writes, the PNG export writes. Both tools end
// alike, say the same bytes, and write the same files.
TEST_P(NameWineTest, NamesInAnyScriptWorkAsOnLinux)
{
    const std::string name = GetParam().name;
    const std::string data = name + "/data";
    std::vector<unsigned char> photo;
    ASSERT_TRUE(ReadBytes(ORVESSA_PHOTO, &photo));
    ASSERT_TRUE(WriteBytes(session.folder + "/" + name + ".jpg", photo));
    ASSERT_TRUE(WriteBytes(linuxFolder + "/" + name + ".jpg", photo));

    EXPECT_EQ(RunBoth({"sample", data}), 0);
    EXPECT_EQ(RunBoth({"check", name}), 0);
    EXPECT_EQ(RunBoth({"check", data}), 1);
    EXPECT_EQ(RunBoth({"import", name + ".jpg", data + "/" + name}), 1);
    EXPECT_EQ(RunBoth({"import", "--fill", name + ".jpg", data + "/" + name + ".chk"}), 0);
    ExpectSameFile(data + "/" + name + ".chk", 307200 + 8);
    ExpectSameFile(data + "/" + name + ".cma", 768 + 8);
    // Once more over the pair now there: the old index file's second name
    // and the replacing renames.
    EXPECT_EQ(RunBoth({"import", "--fit", name + ".jpg", data + "/" + name}), 0);
    ExpectSameFile(data + "/" + name + ".chk", 307200 + 8, true);
    EXPECT_EQ(RunBoth({"export", data + "/" + name, name + ".png"}), 0);
    ExpectSameFile(name + ".png");
    std::filesystem::path written = std::filesystem::u8path(session.folder + "/" + data);
    for (const auto& entry : std::filesystem::directory_iterator(written)) {
        EXPECT_NE(entry.path().filename().u8string()[0], '.') << entry.path() << " was left behind";
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, NameWineTest, testing::ValuesIn(NAME_CASES),
                         [](const testing::TestParamInfo<NameCase>& info) { return info.param.label; });

// A console shows the names and the tool's own text (its ×) as they are, and
// the tool's own names with Windows' separator; the names the user typed
// are repeated as typed. No emoji: a console keeps one UTF-16 unit a cell,
// so Wine's, like the classic Windows console window, shows a surrogate
// pair as two unknown characters whatever a program writes (the name rows
// above hold the tool's bytes for one).
TEST_F(DataToolWineTest, ConsoleShowsNamesAndTheToolsTextAsTheyAre)
{
    const std::string folder = "\u0444\u043e\u0442\u043e \u5199\u771f Gr\u00fc\u00dfe";
    ASSERT_EQ(RunWindowsTool({"sample", folder + "/data"}).status, 0);
    std::vector<unsigned char> photo;
    ASSERT_TRUE(ReadBytes(ORVESSA_PHOTO, &photo));
    ASSERT_TRUE(WriteBytes(session.folder + "/" + folder + ".jpg", photo));
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> lines;  // each on the screen, whole
    } cases[] = {
        {{"check", folder},
         {"data\\residenz.chk: found, 307,200 bytes of 307,200: shown as is\n",
          "Data\\vrq.bmp: found, 196,662 bytes: a 256 \u00d7 256, 24-bit BMP: shown on the cube\n",
          "orvessa will start in " + folder + " and show both screens as they are\n[status 0]"}},
        {{"import", folder + ".jpg", "data/taverne"},
         {"orvessa-data: " + folder + ".jpg: image of 512 \u00d7 512 is not 640 \u00d7 480: give --fit"}},
        {{"import", "--fill", folder + ".jpg", "data/taverne.cma"},
         {"data\\taverne.chk, data\\taverne.cma: from " + folder +
          ".jpg (512 \u00d7 512, filled, 256 colours, dithered)\n[status 0]"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.arguments[0]);
        std::string screen = RunInConsole(test.arguments);
        for (const std::string& line : test.lines) {
            EXPECT_NE(screen.find(line), std::string::npos) << "not shown: " << line << "\non:\n" << screen;
        }
    }
}

// A picture imported by orvessa-data.exe is the first screen orvessa.exe
// shows, and the program still ends with 0 on a close request.
TEST_F(DataToolWineTest, ImportedPairIsShownByTheProgram)
{
    ASSERT_EQ(RunWindowsTool({"import", "quads.png", "data/residenz"}).status, 0);
    ExpectProgramShowsQuadsAndCloses(session.folder);
}

// orvessa.exe started in a folder whose path is in another script finds its
// data there: the program names its files relative to the folder it starts
// in, and the tool, started there too, writes them.
TEST_P(NameWineTest, ProgramStartedInTheFolderFindsItsData)
{
    const std::string folder = session.folder + "/" + GetParam().name;
    ASSERT_TRUE(std::filesystem::create_directory(std::filesystem::u8path(folder)));
    std::filesystem::copy_file(session.folder + "/quads.png", std::filesystem::u8path(folder + "/quads.png"));
    for (std::vector<std::string> arguments :
         {std::vector<std::string>{"sample", "data"}, {"import", "quads.png", "data/residenz"}}) {
        arguments.insert(arguments.begin(), ORVESSA_WINDOWS_DATA_TOOL);
        ProgramRun run = {};
        ASSERT_TRUE(StartWineProgram(wine, arguments, folder, session.folder + "/tool.log", &run));
        ToolRun result = Finish(&run);
        ASSERT_EQ(result.status, 0) << result.message;
    }
    ExpectProgramShowsQuadsAndCloses(folder);
}

// orvessa.exe that finds no cube bitmap names, on standard error, the folder
// it started in and the folder of its own sample data (beside the exe, as
// the zip lays them out), both in the row's script, as UTF-8 in a stream
// that is no console.
TEST_P(NameWineTest, ProgramWithoutDataNamesBothFoldersInTheirScript)
{
    const std::string name = GetParam().name;
    const std::string installed = session.folder + "/" + name;
    const std::string started = session.folder + "/" + name + " empty";
    ASSERT_TRUE(std::filesystem::create_directory(std::filesystem::u8path(installed)));
    ASSERT_TRUE(std::filesystem::create_directory(std::filesystem::u8path(started)));
    std::filesystem::copy_file(ORVESSA_WINDOWS_EXE, std::filesystem::u8path(installed + "/orvessa.exe"));
    ASSERT_EQ(RunWindowsTool({"sample", name + "/data"}).status, 0);
    ASSERT_TRUE(StartWineProgram(wine, {installed + "/orvessa.exe"}, started, session.folder + "/orvessa.log",
                                 &session.run));
    ASSERT_TRUE(AnswerMessageBox(session.display, "ERROR", XK_Return, WINDOW_WAIT_MS));
    EXPECT_EQ(ProgramExitStatus(&session), 1);
    // Wine names the Linux root Z:, and AsLinuxText reads its separators as /.
    std::string line = "orvessa: Data/vrq.bmp: missing in Z:" + started +
                       " (orvessa reads its data relative to the folder it starts in); sample data: cd /d \"Z:" +
                       installed + "\" && orvessa, or orvessa-data sample DIR/data\n";
    std::string output = AsLinuxText(ReadProgramLog(session.run));
    EXPECT_NE(output.find(line), std::string::npos) << "not said: " << line << "\nbut:\n" << output;
}
