// driver.h -- start-up, the outer loop and the field loop, the frame step
// with its pacing, and the game's frame counter.
#pragma once

extern int QuitRequest;
extern int PresentCounter;          // frames run by WaitFrames since start-up
extern unsigned char FrameCounter;  // +1 per field frame
extern unsigned char FramePhase2;   // FrameCounter AND 1
extern unsigned char FramePhase4;   // AND 3
extern unsigned char FramePhase8;   // AND 7
extern unsigned char FramePhase32;  // AND 31
extern int ExitStatus;              // what the program returns

int StartUp();
void ResetPlayer();
int RunGame();                      // the entry point's body: outer loop and shutdown
int RunTestCard();                  // a still picture for checking a display

int WaitFrames(int n);
int WaitForButton();
void AdvanceFrameCounter();

// Writes the program-wide state as JSON (for --dump-state). 0 or -1.
int DumpState(const char *file);
