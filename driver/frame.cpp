// SPDX-License-Identifier: MIT
// frame.cpp -- WaitFrames, the one place where game time passes: render,
// sound fades, present four frames of five, pump the window, poll.
#include "driver/frame.h"

#include "display/display.h"
#include "input/input.h"
#include "platform/platform.h"
#include "platform/testhooks.h"
#include "sound/sound.h"

int PresentCounter;
bool ComposeEveryFrame;
unsigned char FrameCounter;
unsigned char FramePhase2;
unsigned char FramePhase4;
unsigned char FramePhase8;
unsigned char FramePhase32;

constinit const StateVar FrameState[] = {
    StateRow("PresentCounter", PresentCounter, {0, 1 << 30}, 0, LifeRun),
    StateRow("FrameCounter", FrameCounter, StateByteValue),
    StateRow("FramePhase2", FramePhase2, {0, 1}, 0, LifeRun),
    StateRow("FramePhase4", FramePhase4, {0, 3}, 0, LifeRun),
    StateRow("FramePhase8", FramePhase8, {0, 7}, 0, LifeRun),
    StateRow("FramePhase32", FramePhase32, {0, 31}, 0, LifeRun),
    {},
};

static long long FrameSteps;   // not state: a loaded PresentCounter must not end the run

long long FramesRun() { return FrameSteps; }

int WaitFrames(int n)
{
    for (int i = 0; i < n; i++) {
        // Once the window has closed nothing more is shown: the back buffer
        // keeps the last picture the player saw, for --screenshot, rather
        // than what the game draws on its way out (a room built anew). Of
        // the frames before, only one presented in a window is seen; the
        // picture of any other is composed later if at all (a screenshot).
        if (!IsWindowClosed()) {
            AdvanceFlashDim();
            if (ComposeEveryFrame || (PresentCounter % 5 != 4 && !Platform.headless))
                RenderDisplay();
            else
                PassOverFrame();
        }
        if (FrameHook)
            FrameHook();
        SoundTick();
        int k = PresentCounter++;
        if (k % 5 != 4)
            PresentFrame();
        FrameSteps++;
        if (Platform.frameLimit > 0 && FrameSteps >= Platform.frameLimit)
            CloseWindowForTest();
        if (ProcessMessage() == -1)
            return -1;
    }
    PollButtons();
    CheckStatePoint();
    return 0;
}

int WaitForButton()
{
    while (HeldButtons() == 0)
        if (WaitFrames(1) == -1)
            return -1;
    return 0;
}

void AdvanceFrameCounter()
{
    FrameCounter = (unsigned char)(FrameCounter + 1);
    FramePhase2 = FrameCounter & 1;
    FramePhase4 = FrameCounter & 3;
    FramePhase8 = FrameCounter & 7;
    FramePhase32 = FrameCounter & 31;
}

void FlashScreen(int n)
{
    EnterLoop(LoopFlash);
    for (int i = 0; i < 2 * n; i++) {
        BlankDisplay(i % 4 < 2);
        WaitFrames(1);
    }
}
