// frame.cpp -- WaitFrames, the one place where game time passes: render,
// sound fades, present four frames of five, pump the window, poll.
#include "driver/driver.h"

#include "display/display.h"
#include "input/input.h"
#include "platform/platform.h"
#include "sound/sound.h"

int PresentCounter;
unsigned char FrameCounter;
unsigned char FramePhase2;
unsigned char FramePhase4;
unsigned char FramePhase8;
unsigned char FramePhase32;

int WaitFrames(int n)
{
    for (int i = 0; i < n; i++) {
        RenderDisplay();
        SoundTick();
        int k = PresentCounter++;
        if (k % 5 != 4)
            PresentFrame();
        if (Platform.frameLimit > 0 && PresentCounter >= Platform.frameLimit)
            CloseWindowForTest();
        if (ProcessMessage() == -1)
            return -1;
    }
    PollButtons();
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
