// SPDX-License-Identifier: MIT
// test_window.cpp -- a window in the background: the game stands still in
// the kit's wait, and what uncovers or resizes the window meanwhile gets
// the last picture back at once, with no frame run. A window of SDL's
// dummy video driver, whose events the test sends itself.
#include "testutil.h"

#include "display/display.h"
#include "platform/platform.h"
#include "platform/testhooks.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

class StillWindow : public testing::Test {
protected:
    PlatformOptions kept_ = Platform;
    void SetUp() override
    {
        EndKit();
        SetEnv("SDL_VIDEODRIVER", "dummy");
        SetEnv("SDL_AUDIODRIVER", "dummy");
        Platform = PlatformOptions{};
        Platform.scale = 2;
    }
    void TearDown() override
    {
        EndKit();
        UnsetEnv("SDL_VIDEODRIVER");
        UnsetEnv("SDL_AUDIODRIVER");
        Platform = kept_;
        ReopenWindowForTest();
    }
    static SDL_Window *TheWindow()
    {
        for (Uint32 id = 1; id < 100; id++)
            if (SDL_Window *w = SDL_GetWindowFromID(id))
                return w;
        return nullptr;
    }
    static void Send(SDL_Window *w, Uint8 what, int a = 0, int b = 0)
    {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = SDL_GetWindowID(w);
        e.window.event = what;
        e.window.data1 = a;
        e.window.data2 = b;
        SDL_PushEvent(&e);
    }
    // The window's pixels at the picture's own size: each picture pixel is
    // read at the centre of its square.
    static std::vector<uint32_t> Shown()
    {
        std::vector<uint32_t> px, out;
        int w = 0, h = 0;
        if (!ReadWindowPixels(px, &w, &h))
            return out;
        int scale = std::min(w / BackWidth, h / BackHeight);
        int x0 = (w - BackWidth * scale) / 2, y0 = (h - BackHeight * scale) / 2;
        for (int y = 0; y < BackHeight; y++)
            for (int x = 0; x < BackWidth; x++)
                out.push_back(px[(size_t)(y0 + y * scale + scale / 2) * w + x0 + x * scale + scale / 2] & 0xFFFFFF);
        return out;
    }
    static std::vector<uint32_t> Picture()
    {
        std::vector<uint32_t> out(BackBufferPixels(), BackBufferPixels() + BackWidth * BackHeight);
        for (uint32_t &p : out)
            p &= 0xFFFFFF;
        return out;
    }
};

// Not under Wine: there the dummy driver's window surface reads back as
// zeros whatever is presented, so the test would measure Wine, not us.
#if !defined(_WIN32)
TEST_F(StillWindow, UncoveredOrResizedWhileStillShowsTheLastPictureAgainAndRunsNoFrame)
{
    ASSERT_EQ(InitKit(), 0);
    SDL_Window *w = TheWindow();
    ASSERT_NE(w, nullptr);
    SDL_Renderer *r = SDL_GetRenderer(w);
    ASSERT_NE(r, nullptr);
    // A picture, presented as a frame would be.
    DrawSolidRect(0, 0, BackWidth, BackHeight, PackColor(20, 40, 200), 1);
    DrawSolidRect(10, 30, 100, 60, PackColor(250, 200, 10), 1);
    PresentFrame();
    const std::vector<uint32_t> picture = Picture();
    ASSERT_EQ(Shown(), picture);
    Send(w, SDL_WINDOWEVENT_FOCUS_GAINED);
    ProcessMessage();

    const struct {
        const char *what;
        Uint8 event;
        int width, height;   // the window's new size, or 0
    } cases[] = {
        {"uncovered", SDL_WINDOWEVENT_EXPOSED, 0, 0},
        {"made larger", SDL_WINDOWEVENT_SIZE_CHANGED, BackWidth * 3, BackHeight * 3},
        {"made smaller", SDL_WINDOWEVENT_SIZE_CHANGED, BackWidth, BackHeight},
    };
    for (const auto &c : cases) {
        if (c.width) {
            SDL_SetWindowSize(w, c.width, c.height);
            ProcessMessage();   // the system's own news of it, while still in front
        }
        // Another window covers this one: nothing of the game is left in it.
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
        ASSERT_NE(Shown(), picture) << c.what;
        const long long presents = PresentedFrames(), repaints = RepaintsWhileStill();
        // The player is in the other window, so the game stands still in
        // the kit's wait; the window system uncovers or resizes this one,
        // and later the player comes back.
        Send(w, SDL_WINDOWEVENT_FOCUS_LOST);
        std::thread windowSystem([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(120));
            Send(w, c.event, c.width, c.height);
            std::this_thread::sleep_for(std::chrono::milliseconds(120));
            Send(w, SDL_WINDOWEVENT_FOCUS_GAINED);
        });
        ProcessMessage();   // returns once the focus is back
        windowSystem.join();
        EXPECT_EQ(RepaintsWhileStill() - repaints, 1) << c.what;
        EXPECT_EQ(PresentedFrames(), presents) << c.what << ": a repaint is no frame";
        EXPECT_EQ(Shown(), picture) << c.what << ": the window shows the game again";
    }
}
#endif

// Without a window (headless) there is nothing to repaint and no wait.
TEST(StillWindowHeadless, NeverRepaints)
{
    HeadlessKit();
    long long before = RepaintsWhileStill();
    EXPECT_EQ(ProcessMessage(), 0);
    EXPECT_EQ(RepaintsWhileStill(), before);
}

}  // namespace
