// pause.cpp -- the pause and status menu. For now the MENU button opens
// nothing and play goes on; the status page comes with the menu's own work.
#include "screens/screens.h"

#include "driver/driver.h"

int PauseMenu()
{
    EnterLoop(LoopPause);
    return 0;
}

void DrawPauseMenu() {}

// The menu's frames count twice on the frame counter.
int PauseFrame()
{
    EnterLoop(LoopPause);
    FrameCounter++;
    if (WaitFrames(1) == -1)
        return -1;
    AdvanceFrameCounter();
    return 0;
}
