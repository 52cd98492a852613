// Frame figures at 800 x 600 under Xvfb with Mesa: DrawScene plus the buffer
// swap against its own parts (render/draw.h) called one by one, each timed,
// plus the swap, which shows what DrawScene adds over them; against a bare
// clear plus swap in the same context (the floor the main loop can reach)
// and what the extra time is made of (the screen quad alone, the cube alone,
// the texture switches); and a frame that uploads a full region against one
// that does not.
//
// The kinds of frame are interleaved frame by frame: at each step of the
// turn every kind draws one frame at the same angles, in an order shuffled
// afresh at every step, and each frame is timed on its own from its
// first call to the end of its swap. A slow spell of a shared machine then
// falls on every kind alike instead of on whichever ran at the time, and a
// frame's cost is its own, not the one before it. One turn of the quad is
// 900 steps (0.4 degrees a frame); a kind's figure is its mean frame over the
// turn with the slowest 5% of its frames left out (a frame the scheduler
// took the processor from says nothing about drawing). Prints "FIGURE name
// nanoseconds" lines, one per kind, after a "RENDERER" line naming the driver.
#include <GL/gl.h>
#include <algorithm>
#include <chrono>
#include <random>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "render/display_settings.h"
#include "render/draw.h"
#include "files/bitmap_image.h"
#include "files/names.h"
#include "render/scene.h"
#include "screen/loader.h"
#include "screen/screen_buffer.h"
#include "harness/xvfb.h"
#include "tools/sample_data.h"
#include "window/render_window.h"

static struct {
    XvfbServer server;
    std::vector<unsigned char> store;
    bool open;
} frame;

// A private display, the sample data as the current folder, the render window open.
static bool OpenBenchWindow()
{
    if (frame.open) {
        return true;
    }
    if (!StartXvfb("1024x768x24", &frame.server)) {
        fprintf(stderr, "frame bench: %s\n", frame.server.failure.c_str());
        return false;
    }
    char folder[] = "/tmp/orvessa-frame-bench-XXXXXX";
    if (!mkdtemp(folder) || !WriteSampleDataFolder((std::string(folder) + "/data").c_str()) ||
        chdir(folder) != 0) {
        return false;
    }
    frame.store.assign(SCREEN_BUFFER_BYTES, 255);
    ScreenBuffer = frame.store.data();
    frame.open = OpenRenderWindow("Orvessa frame benchmark", 800, 600, 16, false);
    return frame.open;
}

static void DrainMessages()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
}

// The quad turns 0.4 degrees a frame: 900 frames are one whole turn.
static const int STEPS_PER_TURN = 900;

typedef std::chrono::steady_clock Clock;

static double NanosecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

// The buffer swap, waited for to its end, as every kind's frame ends.
static void SwapAndFinish()
{
    SwapBuffers(renderWindow.deviceContext);
    glFinish();
}

// DrawScene's parts called one by one in its order (no region is pending,
// so none is taken), each timed on its own, then the swap; the sum of those
// times. With extraBinds, each part's texture is switched away and back once
// more before it draws.
static double DrawPartsTimed(bool extraBinds)
{
    uint32_t width = DisplaySettings.width;
    uint32_t height = DisplaySettings.height;
    double sum = 0;
    Clock::time_point start = Clock::now();
    ClearFrame();
    sum += NanosecondsSince(start);
    start = Clock::now();
    UploadPendingRegion();
    sum += NanosecondsSince(start);
    start = Clock::now();
    CullBackFaces();
    sum += NanosecondsSince(start);
    start = Clock::now();
    if (extraBinds) {
        glBindTexture(GL_TEXTURE_2D, cubeTexture);
    }
    DrawScreenQuad(width, height);
    sum += NanosecondsSince(start);
    start = Clock::now();
    if (extraBinds) {
        glBindTexture(GL_TEXTURE_2D, screenTexture);
    }
    DrawCube(width, height);
    sum += NanosecondsSince(start);
    start = Clock::now();
    AdvanceRotation();
    sum += NanosecondsSince(start);
    start = Clock::now();
    SwapAndFinish();
    return sum + NanosecondsSince(start);
}

// The kinds of frame; the names are those bench/run reads.
enum FrameKind {
    SCENE_FRAME,        // DrawScene itself
    PARTS_FRAME,        // its parts called by the bench, each timed, summed
    CLEAR_FRAME,        // the clear alone: the floor
    QUAD_FRAME,         // the screen quad alone
    CUBE_FRAME,         // the cube alone
    EXTRA_BINDS_FRAME,  // the parts with each one's texture switched away and back once more
    UPLOAD_FRAME,       // DrawScene taking a freshly posted full-screen region
    FRAME_KINDS
};

static const char* const KIND_NAMES[FRAME_KINDS] = {
    "BM_DrawSceneAndSwap",      "BM_PartsSumAndSwap",        "BM_ClearAndSwap",
    "BM_QuadOnlyAndSwap",       "BM_CubeOnlyAndSwap",        "BM_PartsExtraBindsAndSwap",
    "BM_DrawSceneWithUploadAndSwap",
};

// The calls of one frame of the kind, up to its swap; the parts' kinds
// are timed part by part by DrawPartsTimed instead.
static void DrawWholeFrame(FrameKind kind)
{
    switch (kind) {
    case SCENE_FRAME:
        DrawScene();
        break;
    case CLEAR_FRAME:
        ClearFrame();
        break;
    case QUAD_FRAME:
        ClearFrame();
        CullBackFaces();
        DrawScreenQuad(DisplaySettings.width, DisplaySettings.height);
        break;
    case CUBE_FRAME:
        ClearFrame();
        CullBackFaces();
        DrawCube(DisplaySettings.width, DisplaySettings.height);
        break;
    case UPLOAD_FRAME:
        // Posted without waiting, so no second thread is needed.
        PostScreenRegion(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, false);
        DrawScene();
        break;
    default:
        break;
    }
    SwapAndFinish();
}

// Draws one frame of the kind at the current angles and swaps; its time in
// ns, from its first call to the end of its swap. The angles are left as
// they were, so every kind of a step draws the same picture.
static double DrawFrame(FrameKind kind)
{
    RotationAngles angles = RotationState;
    double ns = 0;
    if (kind == PARTS_FRAME || kind == EXTRA_BINDS_FRAME) {
        ns = DrawPartsTimed(kind == EXTRA_BINDS_FRAME);
    } else {
        Clock::time_point start = Clock::now();
        DrawWholeFrame(kind);
        ns = NanosecondsSince(start);
    }
    RotationState = angles;
    return ns;
}

// The mean of the values without the slowest 5% of them.
static double TrimmedMean(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    size_t kept = values.size() - values.size() / 20;
    double sum = 0;
    for (size_t index = 0; index < kept; ++index) {
        sum += values[index];
    }
    return kept ? sum / double(kept) : -1;
}

int main(int argc, char** argv)
{
    int turns = argc > 1 ? atoi(argv[1]) : 1;
    if (!OpenBenchWindow()) {
        fprintf(stderr, "frame bench: no render window\n");
        return 1;
    }
    // Which driver drew, for the document bench/run writes.
    printf("RENDERER %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    std::vector<double> times[FRAME_KINDS];
    // One unmeasured step first: the driver compiles its shaders on first use.
    for (int kind = 0; kind < FRAME_KINDS; ++kind) {
        DrawFrame(FrameKind(kind));
    }
    // A fresh order at every step, from a fixed seed: no kind always follows
    // the same other kind, whose leftovers (the server still copying its
    // picture) it would otherwise always inherit.
    FrameKind order[FRAME_KINDS];
    for (int kind = 0; kind < FRAME_KINDS; ++kind) {
        order[kind] = FrameKind(kind);
    }
    std::mt19937 shuffler(14);
    for (int turn = 0; turn < turns; ++turn) {
        RotationState = {0.0f, 0.0f, 0.0f};
        for (int step = 0; step < STEPS_PER_TURN; ++step) {
            std::shuffle(order, order + FRAME_KINDS, shuffler);
            for (FrameKind kind : order) {
                times[kind].push_back(DrawFrame(kind));
            }
            DrainMessages();
            AdvanceRotation();
        }
    }
    for (int kind = 0; kind < FRAME_KINDS; ++kind) {
        printf("FIGURE %s %.1f\n", KIND_NAMES[kind], TrimmedMean(times[kind]));
    }
    CloseRenderWindow();
    StopXvfb(&frame.server);
    return 0;
}
