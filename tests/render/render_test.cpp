// Scene set-up and frame drawing against Mesa in a hidden window under a
// private Xvfb, proven by the pixels read back from the frame.
// One file, longer than most, for set-up and frame alike: the frame cases use
// the same pixel read-back helpers and scene set-up as the set-up cases.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "render/draw.h"
#include "files/bitmap_image.h"
#include "files/names.h"
#include "render/scene.h"
#include "screen/loader.h"
#include "screen/loader_testing.h"
#include "screen/screen_buffer.h"
#include "tests/support/bitmaps/bitmap_file.h"
#include "tests/support/display/gl_context.h"
#include "tests/support/folders/whole_files.h"
#include "tests/support/folders/temp_folder.h"
#include "tests/support/seams/test_seams.h"
#include "tests/support/display/xvfb_environment.h"

// When set, the next glOrtho call (the screen pass's projection, between the
// frame's region upload and its acknowledgement) first posts a full-screen
// region, as the loader would when it finishes a decode mid-frame.
static bool postRegionAtNextOrtho = false;

// Forwards to the real glOrtho; overriding it at link time is the only way
// to reach into the middle of a frame.
void GLAPIENTRY glOrtho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top,
                        GLdouble zNear, GLdouble zFar)
{
    typedef void(GLAPIENTRY * OrthoCall)(GLdouble, GLdouble, GLdouble, GLdouble, GLdouble,
                                         GLdouble);
    static OrthoCall realOrtho = reinterpret_cast<OrthoCall>(dlsym(RTLD_NEXT, "glOrtho"));
    if (postRegionAtNextOrtho) {
        postRegionAtNextOrtho = false;
        PostScreenRegion(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, false);
    }
    realOrtho(left, right, bottom, top, zNear, zFar);
}

namespace {

typedef std::vector<unsigned char> Bytes;

constexpr int FRAME_WIDTH = 800;
constexpr int FRAME_HEIGHT = 600;
// The screen quad of the unrotated first frame, in rows from the top.
constexpr int QUAD_LEFT = 80;
constexpr int QUAD_TOP = 60;

struct Rgb {
    unsigned char r, g, b;
    bool operator==(const Rgb& other) const
    {
        return r == other.r && g == other.g && b == other.b;
    }
};

std::ostream& operator<<(std::ostream& out, const Rgb& colour)
{
    return out << "(" << int(colour.r) << ", " << int(colour.g) << ", " << int(colour.b) << ")";
}

const Rgb WHITE = {255, 255, 255};
const Rgb BLACK = {0, 0, 0};
// The cube bitmap's quadrants as the picture shows them.
const Rgb LOWER_LEFT = {220, 20, 20};
const Rgb LOWER_RIGHT = {20, 200, 40};
const Rgb UPPER_LEFT = {30, 40, 230};
const Rgb UPPER_RIGHT = {240, 220, 10};

Rgb PixelAt(const Bytes& frame, int x, int yFromTop)
{
    const unsigned char* p = &frame[(size_t(yFromTop) * FRAME_WIDTH + x) * 3];
    return {p[0], p[1], p[2]};
}

// A 24-bit bottom-up BMP of a picture given top row first.
Bytes MakeBmp24(int width, int height, const std::vector<Rgb>& topFirst)
{
    Bytes rgb;
    for (const Rgb& c : topFirst) {
        rgb.insert(rgb.end(), {c.r, c.g, c.b});
    }
    return MakeBitmapFile24(width, height, rgb);
}

// 64 x 64, one flat colour per quadrant, so orientation shows on the cube.
Bytes MakeQuadrantBitmap()
{
    std::vector<Rgb> picture;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            bool upper = y < 32, left = x < 32;
            picture.push_back(upper ? (left ? UPPER_LEFT : UPPER_RIGHT)
                                    : (left ? LOWER_LEFT : LOWER_RIGHT));
        }
    }
    return MakeBmp24(64, 64, picture);
}

// A screen image in which every pixel differs from every other: 640 wide, top row first.
Rgb ScreenPatternAt(int x, int y)
{
    return {static_cast<unsigned char>(x & 255), static_cast<unsigned char>(y & 255),
            static_cast<unsigned char>(((x >> 8) << 4) | ((y >> 8) << 1) | 0x80)};
}

void WriteScreenPattern()
{
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            Rgb c = ScreenPatternAt(x, y);
            unsigned char* p = ScreenBuffer + (size_t(y) * SCREEN_WIDTH + x) * 3;
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
        }
    }
}

// How many quad pixels differ from the screen image, which must stand
// upright with its row 0 at the quad's top edge.
int QuadPixelsOffPattern(const Bytes& frame)
{
    int off = 0;
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            if (!(PixelAt(frame, QUAD_LEFT + x, QUAD_TOP + y) == ScreenPatternAt(x, y))) {
                ++off;
            }
        }
    }
    return off;
}

int QuadPixelsOffWhite(const Bytes& frame)
{
    int off = 0;
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            off += PixelAt(frame, QUAD_LEFT + x, QUAD_TOP + y) == WHITE ? 0 : 1;
        }
    }
    return off;
}

bool RegionPending()
{
    ScreenRegion region;
    return TakePendingRegion(&region);
}

// The cube bitmap's file name, without the folder the program looks in.
std::string BitmapFileName()
{
    return strrchr(CUBE_BITMAP_PATH, '/') + 1;
}

// With ORVESSA_SAVE_FRAME=path.ppm set, keeps a frame for a person to look at.
void SaveFrameWhenAsked(const Bytes& frame)
{
    const char* path = getenv("ORVESSA_SAVE_FRAME");
    if (!path) {
        return;
    }
    FILE* file = fopen(path, "wb");
    if (file) {
        fprintf(file, "P6\n%d %d\n255\n", FRAME_WIDTH, FRAME_HEIGHT);
        fwrite(frame.data(), 1, frame.size(), file);
        fclose(file);
    }
}

class RenderTest : public ::testing::Test {
protected:
    static void TearDownTestSuite()
    {
        ShutDownTestGl();
    }

    void SetUp() override
    {
        ASSERT_TRUE(EnterTemporaryFolder("render", &folder));

        ScreenBuffer = static_cast<unsigned char*>(malloc(SCREEN_BUFFER_BYTES));
        memset(ScreenBuffer, 255, SCREEN_BUFFER_BYTES);
        ResetLoaderForTest();
        ResetMessageBoxes();
        RotationState = {0.0f, 0.0f, 0.0f};
        ASSERT_TRUE(CreateTestGlContext(FRAME_WIDTH, FRAME_HEIGHT)) << TestGlError();
    }

    void TearDown() override
    {
        DestroyTestGlContext();
        free(ScreenBuffer);
        ScreenBuffer = nullptr;
        EXPECT_TRUE(LeaveTemporaryFolder(&folder));
    }

    void PutCubeBitmap(const Bytes& bitmap, const char* folderName = "Data")
    {
        mkdir(folderName, 0755);
        ASSERT_TRUE(WriteBytes(std::string(folderName) + "/" + BitmapFileName(), bitmap));
    }

    // What the render window does with each fresh context.
    bool SetUpScene()
    {
        ResizeScene(FRAME_WIDTH, FRAME_HEIGHT);
        return InitScene();
    }

    // One frame drawn as the first frame of a run: the quad unrotated.
    Bytes DrawUnrotatedFrame()
    {
        RotationState = {0.0f, 0.0f, 0.0f};
        EXPECT_TRUE(DrawScene());
        return ReadBackBuffer();
    }

    TemporaryFolder folder;
};

// One Xvfb for the whole program: the GL connection outlives each test.
static XvfbServer xvfb;
static Display* xDisplay = nullptr;
static const bool environment = AddXvfbEnvironment("1024x768x24", &xvfb, &xDisplay);

TEST_F(RenderTest, FirstFrameShowsAWhiteQuadWithTheCubeAroundIt)
{
    PutCubeBitmap(MakeQuadrantBitmap());
    ASSERT_TRUE(SetUpScene());
    Bytes frame = DrawUnrotatedFrame();
    SaveFrameWhenAsked(frame);

    EXPECT_EQ(QuadPixelsOffWhite(frame), 0);
    // Just outside the quad on each side: its edges are where they belong.
    EXPECT_FALSE(PixelAt(frame, QUAD_LEFT - 1, 300) == WHITE);
    EXPECT_FALSE(PixelAt(frame, QUAD_LEFT + 640, 300) == WHITE);
    EXPECT_FALSE(PixelAt(frame, 400, QUAD_TOP - 1) == WHITE);
    EXPECT_FALSE(PixelAt(frame, 400, QUAD_TOP + 480) == WHITE);

    // The cube's front face, upright and unmirrored, in the bands around the quad.
    struct {
        int x, y;
        Rgb colour;
    } probes[] = {
        {60, 150, UPPER_LEFT},  {740, 150, UPPER_RIGHT}, {60, 450, LOWER_LEFT},
        {740, 450, LOWER_RIGHT}, {200, 30, UPPER_LEFT},   {600, 30, UPPER_RIGHT},
        {200, 570, LOWER_LEFT}, {600, 570, LOWER_RIGHT}, {10, 300, BLACK},
        {790, 300, BLACK},
    };
    for (const auto& probe : probes) {
        EXPECT_EQ(PixelAt(frame, probe.x, probe.y), probe.colour)
            << "at " << probe.x << ", " << probe.y;
    }
}

TEST_F(RenderTest, PostedRegionIsShownUprightAndAcknowledged)
{
    PutCubeBitmap(MakeQuadrantBitmap());
    ASSERT_TRUE(SetUpScene());
    WriteScreenPattern();
    std::future<void> loader = std::async(std::launch::async, [] {
        PostScreenRegion(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, true);
    });
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!RegionPending() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    ASSERT_TRUE(RegionPending());

    Bytes frame = DrawUnrotatedFrame();
    EXPECT_EQ(QuadPixelsOffPattern(frame), 0);
    // The waiting loader is let go by this frame's acknowledgement.
    EXPECT_EQ(loader.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_FALSE(RegionPending());
}

TEST_F(RenderTest, OnlyARegionTakenAtTheFrameStartIsUploadedAndAcknowledged)
{
    PutCubeBitmap(MakeQuadrantBitmap());
    ASSERT_TRUE(SetUpScene());
    // Bytes changed without a region reach nothing.
    WriteScreenPattern();
    EXPECT_EQ(QuadPixelsOffWhite(DrawUnrotatedFrame()), 0);

    // Posted after this frame's take: neither shown nor acknowledged by it.
    postRegionAtNextOrtho = true;
    EXPECT_EQ(QuadPixelsOffWhite(DrawUnrotatedFrame()), 0);
    EXPECT_FALSE(postRegionAtNextOrtho);
    EXPECT_TRUE(RegionPending());

    // The next frame takes it.
    EXPECT_EQ(QuadPixelsOffPattern(DrawUnrotatedFrame()), 0);
    EXPECT_FALSE(RegionPending());
}

TEST_F(RenderTest, NewContextShowsTheLastDecodedImageWithoutANewRegion)
{
    PutCubeBitmap(MakeQuadrantBitmap());
    ASSERT_TRUE(SetUpScene());
    WriteScreenPattern();
    PostScreenRegion(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, false);
    EXPECT_EQ(QuadPixelsOffPattern(DrawUnrotatedFrame()), 0);

    DestroyTestGlContext();
    ASSERT_TRUE(CreateTestGlContext(FRAME_WIDTH, FRAME_HEIGHT));
    ASSERT_TRUE(SetUpScene());
    ASSERT_FALSE(RegionPending());
    EXPECT_EQ(QuadPixelsOffPattern(DrawUnrotatedFrame()), 0);
}

TEST_F(RenderTest, AnglesAfterAThousandFramesAreSinglePrecisionSums)
{
    PutCubeBitmap(MakeQuadrantBitmap());
    ASSERT_TRUE(SetUpScene());
    for (int frame = 0; frame < 1000; ++frame) {
        ASSERT_TRUE(DrawScene());
    }
    EXPECT_EQ(RotationState.rotX, 300.00006f);
    EXPECT_EQ(RotationState.rotY, 199.99809f);
    EXPECT_EQ(RotationState.rotZ, 399.99619f);
}

struct Projection {
    GLint viewport[4];
    GLdouble matrix[16];
};

Projection CurrentProjection()
{
    Projection p;
    glGetIntegerv(GL_VIEWPORT, p.viewport);
    glGetDoublev(GL_PROJECTION_MATRIX, p.matrix);
    return p;
}

TEST_F(RenderTest, ResizeSceneSetsViewportAndPerspective)
{
    ResizeScene(800, 600);
    Projection full = CurrentProjection();
    EXPECT_NEAR(full.matrix[5] / full.matrix[0], 1.3333, 1e-4);
    EXPECT_NEAR(full.matrix[5], 1.0 / std::tan(22.5 * M_PI / 180.0), 1e-6);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);

    // A size message while no context is current changes nothing.
    ReleaseTestGlContext();
    ResizeScene(123, 45);
    ASSERT_TRUE(MakeTestGlContextCurrent());
    Projection after = CurrentProjection();
    EXPECT_EQ(std::vector<GLint>(after.viewport, after.viewport + 4),
              std::vector<GLint>({0, 0, 800, 600}));
    EXPECT_EQ(std::vector<GLdouble>(after.matrix, after.matrix + 16),
              std::vector<GLdouble>(full.matrix, full.matrix + 16));

    ResizeScene(640, 1);
    Projection one = CurrentProjection();
    ResizeScene(640, 0);
    Projection zero = CurrentProjection();
    EXPECT_EQ(std::vector<GLint>(zero.viewport, zero.viewport + 4),
              std::vector<GLint>({0, 0, 640, 1}));
    EXPECT_EQ(std::vector<GLdouble>(zero.matrix, zero.matrix + 16),
              std::vector<GLdouble>(one.matrix, one.matrix + 16));
}

TEST_F(RenderTest, OtherClientSizeKeepsTheConfiguredProjections)
{
    PutCubeBitmap(MakeQuadrantBitmap());
    ASSERT_TRUE(SetUpScene());
    // Half the width: the whole scene squeezed into it, the quad at x 40..359.
    ResizeScene(400, 600);
    Bytes frame = DrawUnrotatedFrame();
    EXPECT_FALSE(PixelAt(frame, 39, 300) == WHITE);
    EXPECT_EQ(PixelAt(frame, 40, 300), WHITE);
    EXPECT_EQ(PixelAt(frame, 359, 300), WHITE);
    EXPECT_FALSE(PixelAt(frame, 360, 300) == WHITE);
    EXPECT_EQ(PixelAt(frame, 30, 450), LOWER_LEFT);
    EXPECT_EQ(PixelAt(frame, 370, 450), LOWER_RIGHT);
}

TEST_F(RenderTest, SceneNeedsTheCubeBitmap)
{
    struct {
        const char* name;
        const char* folderName;  // nullptr: no bitmap at all
        Bytes bitmap;
        bool ready;
        std::vector<std::string> messages;
    } cases[] = {
        {"no bitmap", nullptr, {}, false, {}},
        {"unreadable bitmap", "Data", Bytes(64, 'x'), false,
         {"Unknown DIB file format."}},
        {"empty bitmap", "Data", {}, false, {"Failed to open DIB file Data/vrq.bmp.\n"}},
        {"bitmap in a folder spelled data", "data", MakeQuadrantBitmap(), true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetMessageBoxes();
        RemoveFolder("Data");
        RemoveFolder("data");
        if (c.folderName) {
            PutCubeBitmap(c.bitmap, c.folderName);
        }
        DestroyTestGlContext();
        ASSERT_TRUE(CreateTestGlContext(FRAME_WIDTH, FRAME_HEIGHT));
        EXPECT_EQ(SetUpScene(), c.ready);
        std::vector<std::string> shown;
        for (const RecordedMessageBox& box : RecordedMessageBoxes()) {
            EXPECT_EQ(box.caption, "Error");
            shown.push_back(box.text);
        }
        EXPECT_EQ(shown, c.messages);
        // No texture at all, and none of the scene's state, without the bitmap.
        EXPECT_EQ(cubeTexture != 0, c.ready);
        EXPECT_EQ(screenTexture != 0, c.ready);
        EXPECT_EQ(glIsTexture(1) == GL_TRUE, c.ready);
        EXPECT_EQ(glIsTexture(2) == GL_TRUE, c.ready);
        EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST) == GL_TRUE, c.ready);
    }
}

// No box for a missing file (the caller's follows), but one line that
// names it and the folder it was looked for in; none for no path at all.
TEST_F(RenderTest, NoPathOrNoFileLoadsNothingWithoutABox)
{
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(LoadBitmapImage(nullptr), nullptr);
    std::string unnamed = ::testing::internal::GetCapturedStderr();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(LoadBitmapImage("Data/none.bmp"), nullptr);
    std::string missing = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(RecordedMessageBoxes().empty());
    EXPECT_EQ(unnamed, "");
    std::string folder = std::filesystem::current_path().string();
    EXPECT_EQ(missing.rfind("orvessa: Data/none.bmp: missing in " + folder +
                                " (orvessa reads its data relative to the folder it starts in); sample data: ",
                            0),
              0u)
        << missing;
    EXPECT_EQ(std::count(missing.begin(), missing.end(), '\n'), 1) << missing;
}

// A 3-pixel-wide bitmap has 9-byte rows: read with the default alignment of
// 4 they would be taken from the wrong bytes and run past the pixel array.
TEST_F(RenderTest, CubeTextureOfAThreePixelWideBitmapIsExact)
{
    std::vector<Rgb> picture;
    for (int i = 0; i < 12; ++i) {
        picture.push_back({static_cast<unsigned char>(20 * i), static_cast<unsigned char>(7 * i),
                           static_cast<unsigned char>(250 - 15 * i)});
    }
    PutCubeBitmap(MakeBmp24(3, 4, picture));
    ASSERT_TRUE(SetUpScene());

    glBindTexture(GL_TEXTURE_2D, cubeTexture);
    GLint width = 0, height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    ASSERT_EQ(width, 3);
    ASSERT_EQ(height, 4);
    Bytes texels(3 * 4 * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    Bytes expected;  // texture row 0 is the picture's bottom row
    for (int y = 3; y >= 0; --y) {
        for (int x = 0; x < 3; ++x) {
            const Rgb& c = picture[size_t(y) * 3 + x];
            expected.insert(expected.end(), {c.r, c.g, c.b});
        }
    }
    EXPECT_EQ(texels, expected);

    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 4);
}

}  // namespace
