// The loader thread and the region handshake, against a stand-in render
// thread that takes each region, copies the ScreenBuffer as an upload would,
// holds it a while, checks it did not change, and acknowledges.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "screen/decoder.h"
#include "screen/loader.h"
#include "screen/loader_testing.h"
#include "screen/screen_buffer.h"
#include "tools/sample_data.h"
#include "tests/support/folders/temp_folder.h"
#include "tests/support/seams/test_seams.h"

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<unsigned char>;
using std::chrono::milliseconds;

// Generous bound for things that must happen, never a speed target.
constexpr milliseconds HANG_LIMIT(10000);
// Well before a pause would have ended.
constexpr milliseconds PROMPT(LOADER_PAUSE_MS / 2);

long long Milliseconds(Clock::duration span)
{
    return std::chrono::duration_cast<milliseconds>(span).count();
}

struct Upload {
    ScreenRegion region;
    int image;             // 0 residenz, 1 taverne, -1 anything else
    bool unchangedWhilePending;
    Clock::time_point takenAt;
    Clock::time_point acknowledgedAt;
};

// The stand-in render side and what it saw.
static struct {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<Upload> uploads;
    bool paused;
    bool stop;
    milliseconds hold;
    std::vector<Bytes> expected = std::vector<Bytes>(SCREEN_COUNT);
} renderer;

// One "frame" every millisecond: take, copy, hold, compare, acknowledge.
void RenderLoop()
{
    Bytes copy(SCREEN_IMAGE_BYTES);
    for (;;) {
        milliseconds hold;
        {
            std::lock_guard<std::mutex> guard(renderer.lock);
            if (renderer.stop) {
                return;
            }
            hold = renderer.hold;
            if (renderer.paused) {
                hold = milliseconds(-1);
            }
        }
        ScreenRegion region;
        if (hold.count() < 0 || !TakePendingRegion(&region)) {
            std::this_thread::sleep_for(milliseconds(1));
            continue;
        }
        Upload upload{region, -1, false, Clock::now(), {}};
        memcpy(copy.data(), ScreenBuffer, SCREEN_IMAGE_BYTES);
        std::this_thread::sleep_for(hold);
        upload.unchangedWhilePending = memcmp(copy.data(), ScreenBuffer, SCREEN_IMAGE_BYTES) == 0;
        for (int entry = 0; entry < SCREEN_COUNT; ++entry) {
            if (copy == renderer.expected[size_t(entry)]) {
                upload.image = entry;
            }
        }
        AcknowledgeRegion();
        upload.acknowledgedAt = Clock::now();
        std::lock_guard<std::mutex> guard(renderer.lock);
        renderer.uploads.push_back(upload);
        renderer.changed.notify_all();
    }
}

class LoaderHandshake : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(EnterTemporaryFolder("loader", &folder));
        ASSERT_TRUE(WriteSampleDataFolder("data"));
        for (int entry = 0; entry < SCREEN_COUNT; ++entry) {
            Bytes indices(SCREEN_PIXELS), colourMap(COLOUR_MAP_BYTES);
            MakeSampleScreenImage(entry, indices.data(), colourMap.data());
            Bytes& expected = renderer.expected[size_t(entry)];
            expected.resize(SCREEN_IMAGE_BYTES);
            ExpandIndexedPixels(indices.data(), colourMap.data(), expected.data());
        }
        store.assign(SCREEN_BUFFER_BYTES, 255);
        ScreenBuffer = store.data();
        screenIndex = 0;
        ResetLoaderForTest();
        renderer.uploads.clear();
        renderer.paused = false;
        renderer.stop = false;
        renderer.hold = milliseconds(5);
    }
    void TearDown() override
    {
        StopLoader();
        StopRenderer();
        ScreenBuffer = nullptr;
        ASSERT_TRUE(LeaveTemporaryFolder(&folder));
    }

    void StartRenderer() { renderThread = std::thread(RenderLoop); }
    void StopRenderer()
    {
        {
            std::lock_guard<std::mutex> guard(renderer.lock);
            renderer.stop = true;
        }
        if (renderThread.joinable()) {
            renderThread.join();
        }
    }
    void SetRendererPaused(bool paused)
    {
        std::lock_guard<std::mutex> guard(renderer.lock);
        renderer.paused = paused;
    }
    // True once count uploads were made within limit.
    bool WaitForUploads(size_t count, milliseconds limit)
    {
        std::unique_lock<std::mutex> guard(renderer.lock);
        return renderer.changed.wait_for(guard, limit, [&] { return renderer.uploads.size() >= count; });
    }
    std::vector<Upload> Uploads()
    {
        std::lock_guard<std::mutex> guard(renderer.lock);
        return renderer.uploads;
    }
    // Polls the render-side view until a region is pending.
    static bool WaitForPendingRegion(milliseconds limit)
    {
        Clock::time_point deadline = Clock::now() + limit;
        ScreenRegion region;
        while (!TakePendingRegion(&region)) {
            if (Clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(milliseconds(1));
        }
        return true;
    }
    // Polls until the loader has cleared the request it served: a request
    // made before that is absorbed into the one being served.
    static bool WaitForRequestServed(milliseconds limit)
    {
        Clock::time_point deadline = Clock::now() + limit;
        for (;;) {
            {
                std::lock_guard<std::mutex> hold(handshakeLock);
                if (!advanceRequested) {
                    return true;
                }
            }
            if (Clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(milliseconds(1));
        }
    }
    // The images shown, in order, each one checked for a buffer left alone
    // while it was pending.
    std::vector<int> ShownImages()
    {
        std::vector<int> images;
        for (const Upload& upload : Uploads()) {
            EXPECT_TRUE(upload.unchangedWhilePending);
            EXPECT_TRUE(upload.region.pending && upload.region.waitForUpload);
            EXPECT_EQ(upload.region.x, 0);
            EXPECT_EQ(upload.region.y, 0);
            EXPECT_EQ(upload.region.width, SCREEN_WIDTH);
            EXPECT_EQ(upload.region.height, SCREEN_HEIGHT);
            images.push_back(upload.image);
        }
        return images;
    }

    TemporaryFolder folder;
    Bytes store;
    std::thread renderThread;
};

TEST_F(LoaderHandshake, ShowsResidenzThenTaverneThenResidenz)
{
    StartRenderer();
    StartLoader();
    ASSERT_TRUE(WaitForUploads(1, HANG_LIMIT));
    // Every screen in turn, then the first again.
    std::vector<int> order = {0};
    for (int request = 1; request <= SCREEN_COUNT; ++request) {
        RequestAdvance();
        ASSERT_TRUE(WaitForUploads(size_t(request) + 1, HANG_LIMIT));
        ASSERT_TRUE(WaitForRequestServed(HANG_LIMIT));
        order.push_back(request % SCREEN_COUNT);
    }
    EXPECT_EQ(ShownImages(), order);
}

// The requests land 200 ms into the pause after the start-up upload; they
// neither end that pause early nor add up to more than one change, and the
// change comes when the pause of one second ends. The bounds are the pause a
// person is promised, stated here and not taken from the loader: at least
// 900 ms (100 ms for a coarse clock), at most 1,000 ms plus 500 ms for a
// decode, a stand-in frame and a loaded machine; no further change for
// 1,500 ms after it.
TEST_F(LoaderHandshake, TenRequestsWithinOnePauseGiveOneChangeWhenTheSecondEnds)
{
    const long long shortestPauseMs = 900;
    const long long longestWaitMs = 1000 + 500;
    StartRenderer();
    StartLoader();
    ASSERT_TRUE(WaitForUploads(1, HANG_LIMIT));
    std::this_thread::sleep_for(milliseconds(200));
    for (int press = 0; press < 10; ++press) {
        RequestAdvance();
    }
    ASSERT_TRUE(WaitForUploads(2, HANG_LIMIT));
    EXPECT_FALSE(WaitForUploads(3, milliseconds(1500)));
    std::vector<Upload> uploads = Uploads();
    long long pause = Milliseconds(uploads[1].takenAt - uploads[0].acknowledgedAt);
    EXPECT_GE(pause, shortestPauseMs) << "the pause was cut short";
    EXPECT_LE(pause, longestWaitMs) << "the key waited past the pause";
    EXPECT_EQ(ShownImages(), (std::vector<int>{0, 1}));
}

TEST_F(LoaderHandshake, RequestBeforeTheStartUpUploadGivesTheNextImageWithoutAPause)
{
    SetRendererPaused(true);
    StartRenderer();
    StartLoader();
    ASSERT_TRUE(WaitForPendingRegion(HANG_LIMIT));
    RequestAdvance();
    SetRendererPaused(false);
    ASSERT_TRUE(WaitForUploads(2, HANG_LIMIT));
    std::vector<Upload> uploads = Uploads();
    EXPECT_LT(Milliseconds(uploads[1].takenAt - uploads[0].acknowledgedAt), PROMPT.count());
    EXPECT_EQ(ShownImages(), (std::vector<int>{0, 1}));
}

// Requests keep coming while each region is held for a long upload; the
// loader must not decode over a pending region (each upload compares the
// buffer at take and at acknowledge).
TEST_F(LoaderHandshake, ScreenBufferIsNotWrittenWhileARegionIsPending)
{
    renderer.hold = milliseconds(250);
    StartRenderer();
    StartLoader();
    Clock::time_point end = Clock::now() + milliseconds(LOADER_PAUSE_MS * 2);
    while (Clock::now() < end) {
        RequestAdvance();
        std::this_thread::sleep_for(milliseconds(20));
    }
    ASSERT_TRUE(WaitForUploads(2, HANG_LIMIT));
    StopLoader();
    std::vector<int> images = ShownImages();
    for (size_t i = 0; i < images.size(); ++i) {
        EXPECT_EQ(images[i], int(i % SCREEN_COUNT)) << "upload " << i;
    }
}

TEST(RegionHandshake, PostsTheRegionAndNeverLosesAnEarlyAcknowledgement)
{
    ResetLoaderForTest();
    PostScreenRegion(3, 4, 5, 6, false);
    ScreenRegion region;
    ASSERT_TRUE(TakePendingRegion(&region));
    EXPECT_TRUE(region.pending && !region.waitForUpload);
    EXPECT_TRUE(region.x == 3 && region.y == 4 && region.width == 5 && region.height == 6);
    AcknowledgeRegion();
    EXPECT_FALSE(TakePendingRegion(&region));

    // The acknowledgement races the poster's wait as closely as a render
    // thread can: it comes the moment the region is visible.
    for (int round = 0; round < 200; ++round) {
        std::future<void> poster = std::async(std::launch::async, [] { PostScreenRegion(0, 0, 640, 480, true); });
        Clock::time_point deadline = Clock::now() + HANG_LIMIT;
        while (!TakePendingRegion(&region) && Clock::now() < deadline) {
        }
        AcknowledgeRegion();
        if (poster.wait_for(HANG_LIMIT) != std::future_status::ready) {
            StopLoader();
            poster.wait();
            FAIL() << "the poster missed the acknowledgement in round " << round;
        }
    }
    StopLoader();
    ResetLoaderForTest();
}

TEST(RegionHandshake, StopWithoutALoaderReturnsAndReleasesAWaitingPoster)
{
    ResetLoaderForTest();
    StopLoader();
    StopLoader();
    {
        std::lock_guard<std::mutex> hold(handshakeLock);
        EXPECT_TRUE(quitRequested);
    }
    // Once quit is set a waiting post no longer blocks.
    PostScreenRegion(0, 0, 640, 480, true);
    ResetLoaderForTest();
}

// Where the loader is when the window closes.
enum class LoaderState { WaitingForStartUpUpload, Pausing, WaitingForServedUpload };

void PrintTo(LoaderState state, std::ostream* out)
{
    *out << int(state);
}

class LoaderStop : public LoaderHandshake, public ::testing::WithParamInterface<LoaderState> {};

TEST_P(LoaderStop, ReturnsWellBeforeThePauseWouldEndAndOnlyOnce)
{
    StartRenderer();
    switch (GetParam()) {
    case LoaderState::WaitingForStartUpUpload:
        SetRendererPaused(true);
        StartLoader();
        ASSERT_TRUE(WaitForPendingRegion(HANG_LIMIT));
        break;
    case LoaderState::Pausing:
        StartLoader();
        ASSERT_TRUE(WaitForUploads(1, HANG_LIMIT));
        std::this_thread::sleep_for(milliseconds(100));
        break;
    case LoaderState::WaitingForServedUpload:
        StartLoader();
        ASSERT_TRUE(WaitForUploads(1, HANG_LIMIT));
        SetRendererPaused(true);
        RequestAdvance();
        ASSERT_TRUE(WaitForPendingRegion(HANG_LIMIT));
        break;
    }
    Clock::time_point start = Clock::now();
    StopLoader();
    EXPECT_LT(Milliseconds(Clock::now() - start), PROMPT.count());

    int32_t indexAfterStop = screenIndex;
    start = Clock::now();
    StopLoader();
    EXPECT_LT(Milliseconds(Clock::now() - start), PROMPT.count());
    EXPECT_EQ(screenIndex, indexAfterStop);
}

std::string LoaderStateName(const ::testing::TestParamInfo<LoaderState>& info)
{
    const char* names[] = {"WaitingForStartUpUpload", "Pausing", "WaitingForServedUpload"};
    return names[int(info.param)];
}

INSTANTIATE_TEST_SUITE_P(States, LoaderStop,
                         ::testing::Values(LoaderState::WaitingForStartUpUpload, LoaderState::Pausing,
                                           LoaderState::WaitingForServedUpload),
                         LoaderStateName);

// A loader that cannot go on (here its decode waits for the pixel store the
// test holds, as one waits on a file that never answers) does not hold the
// close: StopLoader returns after its bound and says the loader still runs.
TEST_F(LoaderHandshake, StopGivesUpOnAStuckLoaderAfterItsBoundAndSaysSo)
{
    std::unique_lock<std::mutex> store(pixelStoreLock);
    StartLoader();
    auto start = Clock::now();
    StopLoader();
    auto waited = Clock::now() - start;
    EXPECT_GE(Milliseconds(waited), LOADER_STOP_WAIT_MS - 5);
    EXPECT_LT(Milliseconds(waited), HANG_LIMIT.count());
    EXPECT_TRUE(LoaderStillRunning());
    // A second stop does not wait again.
    start = Clock::now();
    StopLoader();
    EXPECT_LT(Milliseconds(Clock::now() - start), PROMPT.count());
    // Once free, the loader ends by itself.
    store.unlock();
    auto deadline = Clock::now() + HANG_LIMIT;
    while (LoaderStillRunning() && Clock::now() < deadline) {
        std::this_thread::sleep_for(milliseconds(5));
    }
    EXPECT_FALSE(LoaderStillRunning());
    ResetLoaderForTest();
}

}  // namespace

TEST(LoaderStart, AThreadThatCannotBeMadeIsToldOnStandardErrorAndStopStillReturns)
{
    ResetLoaderForTest();
    FailNextCall("StartLoader");
    testing::internal::CaptureStderr();
    StartLoader();
    std::string told = testing::internal::GetCapturedStderr();
    EXPECT_NE(told.find("orvessa: the loader thread could not be started ("), std::string::npos) << told;
    auto stop = std::async(std::launch::async, StopLoader);
    EXPECT_EQ(stop.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    ResetLoaderForTest();
}
