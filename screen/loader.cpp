// The loader thread, the two request flags and the ScreenRegion handshake
// that hands each decoded screen to the renderer.
#include "screen/loader.h"
#include "screen/loader_testing.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <string>
#include <system_error>
#include <thread>

#include "seams/faults.h"
#include "screen/decoder.h"
#include "screen/screen_buffer.h"

std::mutex handshakeLock;
bool advanceRequested = false;
bool quitRequested = false;

// The region record, the running flag and the loader's condition are
// guarded by handshakeLock; the thread handle is touched by the main thread only.
static struct {
    ScreenRegion region;
    std::condition_variable wake;
    std::thread thread;
    bool running;
    bool givenUp;  // StopLoader waited its bound once; it does not wait again
} loader;

// Runs the loader and says, under the lock, when it has ended, so that
// StopLoader can wait for the end with a deadline.
static void RunLoaderThread()
{
    LoaderThreadMain();
    std::lock_guard<std::mutex> hold(handshakeLock);
    loader.running = false;
    loader.wake.notify_all();
}

// Creates the thread; false with the cause when the system refuses one (the
// library tells that by exception, which ends here).
static bool CreateLoaderThread(std::string* cause)
{
    if (InjectedFailure("StartLoader")) {
        *cause = std::make_error_code(std::errc::resource_unavailable_try_again).message();
        return false;
    }
    try {
        loader.thread = std::thread(RunLoaderThread);
        return true;
    } catch (const std::system_error& failure) {
        *cause = failure.what();
        return false;
    }
}

void StartLoader()
{
    if (loader.thread.joinable()) {
        return;
    }
    {
        std::lock_guard<std::mutex> hold(handshakeLock);
        loader.running = true;
    }
    // Without its thread the program runs on the white screen it starts
    // with and StopLoader finds nothing to stop; one line on standard error
    // says why no image ever comes.
    std::string cause;
    if (!CreateLoaderThread(&cause)) {
        fprintf(stderr, "orvessa: the loader thread could not be started (%s); no screen image will be shown\n",
                cause.c_str());
        std::lock_guard<std::mutex> hold(handshakeLock);
        loader.running = false;
    }
}

// Wakes the loader before waiting for it, so a close never sits out an
// upload wait or a pause. A loader that does not end within the bound is
// stuck in the system (a file that never answers) and is left alone rather
// than holding the program for ever; LoaderStillRunning() then says so.
void StopLoader()
{
    std::unique_lock<std::mutex> hold(handshakeLock);
    quitRequested = true;
    loader.wake.notify_all();
    if (!loader.thread.joinable() || loader.givenUp) {
        return;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(LOADER_STOP_WAIT_MS);
    if (!loader.wake.wait_until(hold, deadline, [] { return !loader.running; })) {
        loader.givenUp = true;
        return;
    }
    hold.unlock();
    loader.thread.join();
}

bool LoaderStillRunning()
{
    std::lock_guard<std::mutex> hold(handshakeLock);
    return loader.running;
}

// Raised on every key-down. It does not wake the loader: a request is
// noticed at the next check, so a burst of keys within one pause gives one
// change of image.
void RequestAdvance()
{
    std::lock_guard<std::mutex> hold(handshakeLock);
    advanceRequested = true;
}

// The wait is on the region's state, not on a wake-up, so an acknowledgement
// that comes before the wait begins is not lost.
void PostScreenRegion(int32_t x, int32_t y, int32_t width, int32_t height, bool waitForUpload)
{
    std::unique_lock<std::mutex> hold(handshakeLock);
    loader.region = ScreenRegion{true, x, y, width, height, waitForUpload};
    if (waitForUpload) {
        loader.wake.wait(hold, [] { return !loader.region.pending || quitRequested; });
    }
}

bool TakePendingRegion(ScreenRegion* region)
{
    std::lock_guard<std::mutex> hold(handshakeLock);
    if (!loader.region.pending) {
        return false;
    }
    *region = loader.region;
    return true;
}

void AcknowledgeRegion()
{
    {
        std::lock_guard<std::mutex> hold(handshakeLock);
        loader.region = ScreenRegion{};
    }
    loader.wake.notify_all();
}

// Decodes the next screen and hands it over, outside handshakeLock so the
// renderer can take the region meanwhile.
static void DecodeAndPostScreen()
{
    DecodeNextScreen();
    PostScreenRegion(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, true);
}

// The start-up image, then one image per served request. The pause waits on
// the handshake condition until its deadline: only quitRequested ends it
// early, while acknowledgements and requests leave it running.
void LoaderThreadMain()
{
    DecodeAndPostScreen();
    std::unique_lock<std::mutex> hold(handshakeLock);
    while (!quitRequested) {
        if (advanceRequested) {
            hold.unlock();
            DecodeAndPostScreen();
            hold.lock();
            advanceRequested = false;
        }
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(LOADER_PAUSE_MS);
        loader.wake.wait_until(hold, deadline, [] { return quitRequested; });
    }
}

void ResetLoaderForTest()
{
    std::unique_lock<std::mutex> hold(handshakeLock);
    // A loader that StopLoader gave up on and that has ended since.
    if (loader.thread.joinable() && !loader.running) {
        hold.unlock();
        loader.thread.join();
        hold.lock();
    }
    advanceRequested = false;
    quitRequested = false;
    loader.givenUp = false;
    loader.region = ScreenRegion{};
}
