// Frame figures at 800 x 600 under Xvfb with Mesa: DrawScene plus the buffer
// swap against a bare clear plus swap in the same context (the floor the main
// loop can reach), and a frame that uploads a full region against one that
// does not.
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "render/draw.h"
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

static void BM_DrawSceneAndSwap(benchmark::State& state)
{
    if (!OpenBenchWindow()) {
        state.SkipWithError("no render window");
        return;
    }
    for (auto _ : state) {
        DrawScene();
        SwapBuffers(renderWindow.deviceContext);
    }
    glFinish();
    DrainMessages();
}
BENCHMARK(BM_DrawSceneAndSwap)->MinTime(2.0);

static void BM_ClearAndSwap(benchmark::State& state)
{
    if (!OpenBenchWindow()) {
        state.SkipWithError("no render window");
        return;
    }
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        SwapBuffers(renderWindow.deviceContext);
    }
    glFinish();
    DrainMessages();
}
BENCHMARK(BM_ClearAndSwap)->MinTime(2.0);

// Every frame takes a freshly posted full-screen region (posted without
// waiting, so no second thread is needed).
static void BM_DrawSceneWithUploadAndSwap(benchmark::State& state)
{
    if (!OpenBenchWindow()) {
        state.SkipWithError("no render window");
        return;
    }
    for (auto _ : state) {
        PostScreenRegion(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, false);
        DrawScene();
        SwapBuffers(renderWindow.deviceContext);
    }
    glFinish();
    DrainMessages();
}
BENCHMARK(BM_DrawSceneWithUploadAndSwap)->MinTime(2.0);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (frame.open) {
        CloseRenderWindow();
        StopXvfb(&frame.server);
    }
    return 0;
}
