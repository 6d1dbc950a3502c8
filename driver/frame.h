// SPDX-License-Identifier: MIT
// frame.h -- the frame step: WaitFrames with its pacing, the game's frame
// counter and its phases, the wait for a button, and the screen flash.
// Every subsystem that lets frames run includes this, not driver.h; it
// names nothing above the display, the sound and the buttons.
#pragma once

#include "state/state.h"

extern int PresentCounter;          // frames run by WaitFrames since start-up
extern bool ComposeEveryFrame;      // compose the pictures nobody sees too (for comparisons)
extern unsigned char FrameCounter;  // +1 per field frame
extern unsigned char FramePhase2;   // FrameCounter AND 1
extern unsigned char FramePhase4;   // AND 3
extern unsigned char FramePhase8;   // AND 7
extern unsigned char FramePhase32;  // AND 31
extern const StateVar FrameState[];

int WaitFrames(int n);
int WaitForButton();
// After each poll: writes or checks the replay's check points
// (checkpoints.cpp), over the whole state, which the frame step hands on
// without naming it. A check point that differs from the recording ends
// the program with status 3.
void CheckStatePoint();
void AdvanceFrameCounter();
long long FramesRun();              // frame steps of this process (what --frames counts)

// Blinks the whole display for 2n frames, two blank, two shown, starting
// blank; it runs its frames whatever WaitFrames reports.
void FlashScreen(int n);

// Where the program is: between two passes of the field loop, or in the
// blocking sequence whose frames run. A dump names it as "Loop". Once the
// window has been closed (or the replay used up) it stays where that was.
enum LoopPlace {
    LoopField, LoopTitle, LoopKeyConfig, LoopPause, LoopGameOver, LoopPrompt,
    LoopEnding, LoopLevelEntry, LoopFlash, LoopShake, LoopChasm, LoopPlaces
};
extern int CurrentLoop;
extern const char *const LoopNames[LoopPlaces];
void EnterLoop(int place);
