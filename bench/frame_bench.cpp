// Frame figures at 800 x 600 under Xvfb with Mesa: DrawScene plus the buffer
// swap against a bare clear plus swap in the same context (the floor the main
// loop can reach), what the extra time is made of (the screen quad alone, the
// cube alone, the texture switches), and a frame that uploads a full region
// against one that does not.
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
// nanoseconds" lines, one per kind.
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
static const int stepsPerTurn = 900;

// The angles' step of one frame, as DrawScene takes it.
static void AdvanceAngles()
{
    RotationState.rotX += 0.3f;
    RotationState.rotY += 0.2f;
    RotationState.rotZ += 0.4f;
}

// The screen quad as DrawScene draws it (same calls, same order), its
// texture bound first.
static void DrawQuadPart()
{
    GLfloat width = GLfloat(DisplaySettings.width);
    GLfloat height = GLfloat(DisplaySettings.height);
    glBindTexture(GL_TEXTURE_2D, screenTexture);
    glEnable(GL_TEXTURE_2D);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, width, 0, height, 0, 128);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(RotationState.rotZ, 0.0f, 0.0f, 1.0f);
    GLfloat cx = GLfloat(DisplaySettings.width / 2);
    GLfloat cy = GLfloat(DisplaySettings.height / 2);
    const GLfloat s = 640.0f / 1024.0f;
    const GLfloat t = 480.0f / 1024.0f;
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, t);
    glVertex3f(cx - 320.0f, cy - 240.0f, 0.0f);
    glTexCoord2f(s, t);
    glVertex3f(cx + 320.0f, cy - 240.0f, 0.0f);
    glTexCoord2f(s, 0.0f);
    glVertex3f(cx + 320.0f, cy + 240.0f, 0.0f);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(cx - 320.0f, cy + 240.0f, 0.0f);
    glEnd();
}

// The cube as DrawScene draws it (same calls, same order).
static void DrawCubePart()
{
    static const GLfloat faces[24][5] = {
        {0, 0, -1, -1, 1}, {1, 0, 1, -1, 1}, {1, 1, 1, 1, 1}, {0, 1, -1, 1, 1},
        {1, 0, -1, -1, -1}, {1, 1, -1, 1, -1}, {0, 1, 1, 1, -1}, {0, 0, 1, -1, -1},
        {0, 1, -1, 1, -1}, {0, 0, -1, 1, 1}, {1, 0, 1, 1, 1}, {1, 1, 1, 1, -1},
        {1, 1, -1, -1, -1}, {0, 1, 1, -1, -1}, {0, 0, 1, -1, 1}, {1, 0, -1, -1, 1},
        {1, 0, 1, -1, -1}, {1, 1, 1, 1, -1}, {0, 1, 1, 1, 1}, {0, 0, 1, -1, 1},
        {0, 0, -1, -1, -1}, {1, 0, -1, -1, 1}, {1, 1, -1, 1, 1}, {0, 1, -1, 1, -1},
    };
    glEnable(GL_TEXTURE_2D);
    LoadPerspectiveProjection(GLdouble(DisplaySettings.width) / GLdouble(DisplaySettings.height));
    glTranslatef(0.0f, 0.0f, -3.0f);
    glRotatef(RotationState.rotX, 1.0f, 0.0f, 0.0f);
    glRotatef(RotationState.rotY, 0.0f, 1.0f, 0.0f);
    glRotatef(RotationState.rotZ, 0.0f, 0.0f, 1.0f);
    glBindTexture(GL_TEXTURE_2D, cubeTexture);
    glBegin(GL_QUADS);
    for (const GLfloat* vertex : faces) {
        glTexCoord2f(vertex[0], vertex[1]);
        glVertex3f(vertex[2], vertex[3], vertex[4]);
    }
    glEnd();
}

// What every part-frame starts with, as DrawScene does.
static void BeginPartFrame()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
}

// The kinds of frame, each drawn by the same calls as the program's frame
// or a part of it; the names are those bench/run reads.
enum FrameKind {
    sceneFrame,        // DrawScene itself
    clearFrame,        // glClear alone: the floor
    quadFrame,         // the screen quad alone
    cubeFrame,         // the cube alone
    sceneCopyFrame,    // the scene by the bench's copy of DrawScene's calls
    extraBindsFrame,   // that copy with each part's texture switched away and back once more
    uploadFrame,       // DrawScene taking a freshly posted full-screen region
    frameKinds
};

static const char* const kindNames[frameKinds] = {
    "BM_DrawSceneAndSwap",   "BM_ClearAndSwap",           "BM_QuadOnlyAndSwap",
    "BM_CubeOnlyAndSwap",    "BM_SceneCopyAndSwap",       "BM_SceneExtraBindsAndSwap",
    "BM_DrawSceneWithUploadAndSwap",
};

// Draws one frame of the kind at the current angles and swaps; the angles
// are left as they were, so every kind of a step draws the same picture.
static void DrawFrame(FrameKind kind)
{
    RotationAngles angles = RotationState;
    switch (kind) {
    case sceneFrame:
        DrawScene();
        break;
    case clearFrame:
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        break;
    case quadFrame:
        BeginPartFrame();
        DrawQuadPart();
        break;
    case cubeFrame:
        BeginPartFrame();
        DrawCubePart();
        break;
    case sceneCopyFrame:
    case extraBindsFrame:
        BeginPartFrame();
        if (kind == extraBindsFrame) {
            glBindTexture(GL_TEXTURE_2D, cubeTexture);
        }
        DrawQuadPart();
        if (kind == extraBindsFrame) {
            glBindTexture(GL_TEXTURE_2D, screenTexture);
        }
        DrawCubePart();
        break;
    case uploadFrame:
        // Posted without waiting, so no second thread is needed.
        PostScreenRegion(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, false);
        DrawScene();
        break;
    default:
        break;
    }
    SwapBuffers(renderWindow.deviceContext);
    glFinish();
    RotationState = angles;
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
    typedef std::chrono::steady_clock Clock;
    std::vector<double> times[frameKinds];
    // One unmeasured step first: the driver compiles its shaders on first use.
    for (int kind = 0; kind < frameKinds; ++kind) {
        DrawFrame(FrameKind(kind));
    }
    // A fresh order at every step, from a fixed seed: no kind always follows
    // the same other kind, whose leftovers (the server still copying its
    // picture) it would otherwise always inherit.
    FrameKind order[frameKinds];
    for (int kind = 0; kind < frameKinds; ++kind) {
        order[kind] = FrameKind(kind);
    }
    std::mt19937 shuffler(14);
    for (int turn = 0; turn < turns; ++turn) {
        RotationState = {0.0f, 0.0f, 0.0f};
        for (int step = 0; step < stepsPerTurn; ++step) {
            std::shuffle(order, order + frameKinds, shuffler);
            for (FrameKind kind : order) {
                Clock::time_point start = Clock::now();
                DrawFrame(kind);
                times[kind].push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count());
            }
            DrainMessages();
            AdvanceAngles();
        }
    }
    for (int kind = 0; kind < frameKinds; ++kind) {
        printf("FIGURE %s %.1f\n", kindNames[kind], TrimmedMean(times[kind]));
    }
    CloseRenderWindow();
    StopXvfb(&frame.server);
    return 0;
}
