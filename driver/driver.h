// driver.h -- start-up, the outer loop and the field loop, the frame step
// with its pacing, the game's frame counter, and the game's state as a
// whole: its dump, state files, the reset of a new game and the replays'
// check points.
#pragma once

#include "state/state.h"

#include <cstdint>

extern int QuitRequest;
extern int PresentCounter;          // frames run by WaitFrames since start-up
extern unsigned char FrameCounter;  // +1 per field frame
extern unsigned char FramePhase2;   // FrameCounter AND 1
extern unsigned char FramePhase4;   // AND 3
extern unsigned char FramePhase8;   // AND 7
extern unsigned char FramePhase32;  // AND 31
extern int ExitStatus;              // what the program returns
extern const StateVar DriverState[];
extern const StateVar FrameState[];

int StartUp();
void ResetPlayer();
int RunGame();                      // the entry point's body: outer loop and shutdown
int RunTestCard();                  // a still picture for checking a display

int WaitFrames(int n);
int WaitForButton();
void AdvanceFrameCounter();
long long FramesRun();              // frame steps of this process (what --frames counts)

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

// What the end of a run leaves behind (set from the command line).
extern const char *DumpStateFile;
extern const char *ScreenshotFile;
int EndRun(int status);             // screenshot, state dump, kit shut down; returns status

// --- the state as a whole (state.cpp) ---

// Every listed table, in the order of the dump.
int StateVarCount();
const StateVar &StateVarAt(int i);

// Writes every listed table as JSON. 0, or -1 when the file cannot be written.
int DumpState(const char *file);

// --load-state: reads and checks FILE before anything starts. 0, or -1
// after one line on stderr naming the key at fault.
int CheckStateFile(const char *file);
bool StateFileWaiting();
// After the new game's first room is built: FILE's values, what follows
// from them, and its music.
void ApplyStateFile();

enum ResetScope {
    ResetForNewGame,       // the outer loop: every table of a game back to its start
    ResetToProgramStart,   // tests: every table, as when the program starts
};
void ResetGameState(ResetScope scope);

// 64-bit hash of everything a state file can load, display memory included.
uint64_t StateHash();
// After each poll: writes or checks the replay's check points. A check
// point that differs from the recording ends the program with status 3.
void CheckStatePoint();
