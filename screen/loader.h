// The loader thread and the region handshake between it and the renderer;
// the threads' rules: docs/conventions.md.
#pragma once

#include <cstdint>

// A posted region: the first width x height x 3 bytes of the ScreenBuffer,
// to be placed at (x, y) of the screen texture.
struct ScreenRegion {
    bool pending;
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    bool waitForUpload;
};

constexpr int LOADER_PAUSE_MS = 1000;
// How long StopLoader waits for the loader to end: short enough that a
// close still ends the program promptly. A woken loader ends within one
// decode, well under a millisecond; one that takes longer is stuck.
constexpr int LOADER_STOP_WAIT_MS = 50;

// Creates the loader thread running LoaderThreadMain; does nothing while a
// loader thread is already running.
void StartLoader();
// Sets quitRequested, wakes the loader, waits for it to end, at most
// LOADER_STOP_WAIT_MS. A second call does nothing more.
void StopLoader();
// True when a loader thread was started and has not ended: after StopLoader,
// one stuck in a system call that the program cannot interrupt.
bool LoaderStillRunning();
void RequestAdvance();

// Loader side: publishes the region; with waitForUpload, blocks until the
// renderer acknowledges it or quitRequested is set.
void PostScreenRegion(int32_t x, int32_t y, int32_t width, int32_t height, bool waitForUpload);

// Render side: true with a copy of the region when one is pending.
bool TakePendingRegion(ScreenRegion* region);
void AcknowledgeRegion();

void LoaderThreadMain();
