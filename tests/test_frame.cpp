// SPDX-License-Identifier: MIT
// The frame step, the frame counter and the button word.
#include "display/display.h"
#include "driver/frame.h"
#include "input/input.h"
#include "platform/platform.h"

#include "testutil.h"

#include <gtest/gtest.h>

#include <vector>

namespace {


TEST(Frame, FourOfEveryFiveFramesArePresented)
{
    HeadlessKit();
    // Which frames are skipped depends only on the count since start-up.
    while (PresentCounter % 5 != 0)
        WaitFrames(1);
    long long before = PresentedFrames();
    for (int i = 0; i < 75; i++)
        ASSERT_EQ(WaitFrames(1), 0);
    EXPECT_EQ(PresentedFrames() - before, 60);
}

TEST(Frame, ClosedWindowEndsTheWaitWithoutPolling)
{
    HeadlessKit();
    SetTestPadState(16);
    WaitFrames(1);
    SetTestPadState(32);
    int start = PresentCounter;
    Platform.frameLimit = FramesRun() + 10;   // closes during the tenth frame
    EXPECT_EQ(WaitFrames(60), -1);
    EXPECT_EQ(PresentCounter - start, 10);
    EXPECT_EQ(HeldButtons(), 16);         // not polled
    EXPECT_EQ(WaitFrames(1), -1);         // and closed for good
    HeadlessKit();
}

TEST(Frame, NothingIsRenderedOnceTheWindowHasClosed)
{
    // The last picture is the last one shown (for --screenshot), not what
    // a sequence draws on its way out.
    HeadlessKit();
    bool keep = KeepLastPicture;
    KeepLastPicture = true;
    auto picture = [] {
        ComposeLastPicture();
        return std::vector<uint32_t>(BackBufferPixels(), BackBufferPixels() + BackWidth * BackHeight);
    };
    SetDisplayFlags(DisplayAll);
    SetGauges(64, 64);
    WaitFrames(1);
    std::vector<uint32_t> shown = picture();
    SetGauges(0, 0);
    CloseWindowForTest();
    EXPECT_EQ(WaitFrames(1), -1);
    EXPECT_EQ(picture(), shown);
    ReopenWindowForTest();
    WaitFrames(1);
    EXPECT_NE(picture(), shown);
    KeepLastPicture = keep;
    HeadlessKit();
}

TEST(Frame, ZeroFramesOnlyPolls)
{
    HeadlessKit();
    WaitFrames(1);                        // a poll with nothing held
    int start = PresentCounter;
    SetTestPadState(16);
    EXPECT_EQ(WaitFrames(0), 0);
    EXPECT_EQ(PresentCounter, start);
    EXPECT_EQ(PressedButtons(), 16);
    SetTestPadState(0);
}

TEST(Frame, WaitForButtonReturnsAtOnceWhileHeld)
{
    HeadlessKit();
    SetTestPadState(8);
    WaitFrames(0);
    int start = PresentCounter;
    EXPECT_EQ(WaitForButton(), 0);
    EXPECT_EQ(PresentCounter, start);
    SetTestPadState(0);
}

TEST(Frame, CounterWrapsWithItsPhases)
{
    FrameCounter = 254;
    AdvanceFrameCounter();
    EXPECT_EQ(FrameCounter, 255);
    EXPECT_EQ(FramePhase2, 1);
    EXPECT_EQ(FramePhase4, 3);
    EXPECT_EQ(FramePhase8, 7);
    EXPECT_EQ(FramePhase32, 31);
    AdvanceFrameCounter();
    EXPECT_EQ(FrameCounter, 0);
    EXPECT_EQ(FramePhase2 + FramePhase4 + FramePhase8 + FramePhase32, 0);
}

TEST(Buttons, PressedOnlyAfterAPollWithNothingHeld)
{
    HeadlessKit();
    SetTestPadState(0);
    WaitFrames(0);
    const struct { int held; int pressed; } polls[] = {
        {16, 16},   // Z after nothing
        {16, 0},    // still held
        {48, 0},    // X while Z is held is not seen
        {0, 0},
        {24, 24},   // Z and Up together
        {0, 0},
        {16, 16},   // again after a release
    };
    for (auto p : polls) {
        SetTestPadState(p.held);
        WaitFrames(0);
        EXPECT_EQ(HeldButtons(), p.held);
        EXPECT_EQ(PressedButtons(), p.pressed) << p.held;
    }
    SetTestPadState(0);
}

TEST(Buttons, ButtonNumber)
{
    const struct { int mask, n; } cases[] = {
        {16, 4}, {1, 0}, {32768, 15}, {1 << 27, 27}, {48, -1}, {0, -1}, {-16, -1},
    };
    for (auto c : cases)
        EXPECT_EQ(ButtonNumber(c.mask), c.n) << c.mask;
}

} // namespace

namespace {

TEST(Pacing, AnHourOfFramesKeepsToTheClock)
{
    long long start = 1000, frames = 0, now = 1000;
    for (int i = 0; i < 60 * 3600; i++)
        now += PacingDelay(now, &start, &frames) + 37;   // each frame takes a little work
    EXPECT_EQ(start, 1000);
    EXPECT_EQ(now - 1000, 3600LL * 1000000000LL + 37);
}

TEST(Pacing, LateFramesCatchUpButAStallDoesNotRush)
{
    long long start = 0, frames = 0;
    auto due = [](long long k) { return k * 1000000000LL / 60; };
    EXPECT_EQ(PacingDelay(0, &start, &frames), due(1));
    // Two frames late: shown at once, and the beat is kept.
    EXPECT_EQ(PacingDelay(due(3), &start, &frames), 0);
    EXPECT_EQ(PacingDelay(due(3), &start, &frames), 0);
    EXPECT_EQ(PacingDelay(due(3), &start, &frames), due(4) - due(3));
    // A second's stall: the clock restarts from now, the next frame waits a tick.
    long long now = due(4) + 1000000000LL;
    EXPECT_EQ(PacingDelay(now, &start, &frames), 0);
    EXPECT_EQ(start, now);
    EXPECT_EQ(PacingDelay(now, &start, &frames), due(1));
}

TEST(Pacing, TheVerticalBlankPacesOnlyWhereItKeepsTheBeat)
{
    // Sixty intervals between presents, in microseconds: `n` of `odd`, the
    // rest of `usual`.
    const struct { const char *what; long long usual, odd; int n; bool keeps; } cases[] = {
        {"a 60 Hz display", 16667, 16667, 0, true},
        {"a 59.94 Hz display", 16683, 16683, 0, true},
        {"60 Hz with jitter", 16400, 16900, 30, true},
        {"60 Hz, ten refreshes missed", 16667, 33333, 10, true},
        {"60 Hz, two presents that did not wait", 16667, 300, 2, true},
        {"60 Hz, three presents that did not wait", 16667, 300, 3, false},
        {"a wait that is not real", 300, 300, 0, false},
        {"only the sleep before it", 13667, 13667, 0, false},
        {"a 75 Hz display", 13333, 13333, 0, false},
        {"a 144 Hz display", 6944, 6944, 0, false},
        {"a 50 Hz display", 20000, 20000, 0, false},
        {"60 Hz, half the refreshes missed", 16667, 33333, 30, false},
    };
    for (auto c : cases) {
        long long v[60];
        for (int i = 0; i < 60; i++)
            v[i] = i % 2 == 0 && i / 2 < c.n ? c.odd * 1000 : c.usual * 1000;
        EXPECT_EQ(VsyncKeepsTheBeat(v, 60), c.keeps) << c.what;
    }
    EXPECT_FALSE(VsyncKeepsTheBeat(nullptr, 0));
}

} // namespace

namespace {

TEST(FrameStats, CountThePresentsOfTheRun)
{
    // Without a window nothing is timed, but the presents are counted: 60
    // of 75 frames.
    std::string dir = MakeWorkDir("frame_stats");
    ASSERT_EQ(RunProgram(dir, "--headless --frames 75 --frame-stats"), 255);   // closed in the title
    std::string out = ReadFileText(dir + "/stdout.txt");
    EXPECT_NE(out.find("frame stats: 60 presents in "), std::string::npos) << out;
    EXPECT_NE(out.find("no window"), std::string::npos) << out;
}

} // namespace
