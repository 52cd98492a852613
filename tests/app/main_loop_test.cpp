// The main loop in-process on a private Xvfb whose only mode refuses
// fullscreen, so that each F1 switch shows the recorded "Quirn GL" question
// once. Keys go into the toolkit's own queue, a press and its release in one
// step, as a quick tap reaches the loop between two of its looks.
#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "app/winmain.h"
#include "files/names.h"
#include "harness/x11_driver.h"
#include "render/display_settings.h"
#include "screen/loader.h"
#include "screen/loader_testing.h"
#include "tests/support/folders/temp_folder.h"
#include "tests/support/seams/test_seams.h"
#include "tests/support/display/xvfb_environment.h"
#include "tools/sample_data.h"
#include "window/window_proc.h"

static XvfbServer xvfb;
static Display* xDisplay;
static const bool environment = AddXvfbEnvironment("1024x768x24", &xvfb, &xDisplay);

static const char* const QUESTION_CAPTION = "Quirn GL";
// Generous: a sanitizer build on a loaded machine is slow. Each wait ends early.
static const auto WINDOW_WAIT = std::chrono::seconds(30);
static const auto END_WAIT = std::chrono::seconds(10);

// A key as the toolkit reports it: down, then (when tapped) up, both queued
// at once, so they arrive in the same drain of the loop's message queue.
static void QueueKeyEvents(SDL_Keycode key, SDL_Scancode scancode, bool withRelease)
{
    SDL_Event events[2] = {};
    events[0].type = SDL_KEYDOWN;
    events[0].key.state = SDL_PRESSED;
    events[0].key.keysym.sym = key;
    events[0].key.keysym.scancode = scancode;
    events[1] = events[0];
    events[1].type = SDL_KEYUP;
    events[1].key.state = SDL_RELEASED;
    // Window 0: the key belongs to the window that has the keyboard.
    SDL_PeepEvents(events, withRelease ? 2 : 1, SDL_ADDEVENT, 0, 0);
}

// Runs WinMain on this thread while drive() acts from another, and reports
// whether the loop ended by itself: when it has not ended END_WAIT after
// drive() returned, a close request ends it and the run counts as hung.
struct LoopRun {
    int exitStatus = -1;
    bool endedByItself = false;
};

// The driver's body, run on an SDL thread: it queues events through SDL, and
// SDL frees the per-thread error buffer it may make for them only for the
// threads it started itself.
static int RunDriver(void* body)
{
    (*static_cast<std::function<void()>*>(body))();
    return 0;
}

template <typename Drive>
static LoopRun RunLoop(Drive drive)
{
    std::atomic<bool> ended(false);
    std::atomic<bool> closed(false);
    std::function<void()> body = [&] {
        drive();
        auto deadline = std::chrono::steady_clock::now() + END_WAIT;
        while (!ended && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!ended) {
            closed = true;
            SDL_Event quit = {};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
    };
    SDL_Thread* driver = SDL_CreateThread(RunDriver, "loop driver", &body);
    LoopRun run;
    if (!driver) {
        ADD_FAILURE() << "no driver thread: " << SDL_GetError();
        return run;
    }
    run.exitStatus = WinMain(nullptr, nullptr, nullptr, 0);
    ended = true;
    SDL_WaitThread(driver, nullptr);
    run.endedByItself = !closed;
    return run;
}

// The shown render window other than notThis, once it is there; 0 if none.
static Window WaitForRenderWindow(Window notThis)
{
    auto deadline = std::chrono::steady_clock::now() + WINDOW_WAIT;
    while (std::chrono::steady_clock::now() < deadline) {
        Window window = FindWindowByTitle(xDisplay, WINDOW_TITLE, 100);
        if (window != 0 && window != notThis) {
            return window;
        }
    }
    return 0;
}

static int QuestionsAsked()
{
    int count = 0;
    for (const RecordedMessageBox& box : RecordedMessageBoxes()) {
        count += box.caption == QUESTION_CAPTION;
    }
    return count;
}

struct MainLoopTest : ::testing::Test {
    TemporaryFolder folder;

    void SetUp() override
    {
        ASSERT_TRUE(EnterTemporaryFolder("main-loop", &folder));
        ASSERT_TRUE(WriteSampleDataFolder("data"));
        ResetLoaderForTest();
        ResetMessageBoxes();
        // Yes to every fullscreen question: go on windowed.
        ScriptMessageBoxAnswers({IDYES, IDYES, IDYES, IDYES});
        memset(KeyTable, 0, sizeof KeyTable);
        memset(keyPressLatch, 0, sizeof keyPressLatch);
        windowActive = true;
        DisplaySettings.fullscreen = false;
    }
    void TearDown() override
    {
        ResetLoaderForTest();
        LeaveTemporaryFolder(&folder);
    }
};

TEST_F(MainLoopTest, EscapeTappedWithinOneDrainEndsTheLoopWithZero)
{
    LoopRun run = RunLoop([] {
        if (WaitForRenderWindow(0) != 0) {
            QueueKeyEvents(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, true);
        }
    });
    EXPECT_TRUE(run.endedByItself) << "the tapped Escape was lost";
    EXPECT_EQ(run.exitStatus, 0);
}

TEST_F(MainLoopTest, F1TappedWithinOneDrainSwitchesOnce)
{
    LoopRun run = RunLoop([] {
        Window first = WaitForRenderWindow(0);
        if (first == 0) {
            return;
        }
        QueueKeyEvents(SDLK_F1, SDL_SCANCODE_F1, true);
        // The switch makes a new window; Escape, held, then ends the run.
        if (WaitForRenderWindow(first) != 0) {
            QueueKeyEvents(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, false);
        }
    });
    EXPECT_TRUE(run.endedByItself);
    EXPECT_EQ(QuestionsAsked(), 1) << "one tap of F1 is one switch";
    EXPECT_EQ(run.exitStatus, 0);
}

TEST_F(MainLoopTest, F1HeldWithoutRepeatsSwitchesOnceNotOncePerPass)
{
    LoopRun run = RunLoop([] {
        Window first = WaitForRenderWindow(0);
        if (first == 0) {
            return;
        }
        QueueKeyEvents(SDLK_F1, SDL_SCANCODE_F1, false);
        Window second = WaitForRenderWindow(first);
        // Many passes go by with F1 still down and no new key-down.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        if (second != 0) {
            QueueKeyEvents(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, false);
        }
    });
    EXPECT_TRUE(run.endedByItself);
    EXPECT_EQ(QuestionsAsked(), 1);
    EXPECT_EQ(run.exitStatus, 0);
}

TEST_F(MainLoopTest, NoMemoryForThePixelStoreIsToldAndEndsWithOneBeforeAnyWindow)
{
    FailNextCall("WinMain.malloc");
    int status = WinMain(nullptr, nullptr, nullptr, 0);
    ClearInjectedFailures();
    EXPECT_EQ(status, 1);
    ASSERT_EQ(RecordedMessageBoxes().size(), 1u);
    EXPECT_EQ(RecordedMessageBoxes()[0].text, "Out of memory.");
    EXPECT_EQ(RecordedMessageBoxes()[0].caption, "ERROR");
    EXPECT_EQ(FindWindowByTitle(xDisplay, WINDOW_TITLE, 500), Window(0));
}
