// SPDX-License-Identifier: MIT
// driver.h -- start-up, the outer loop and the field loop, and the game's
// state as a whole: its dump, state files, the reset of a new game and the
// replays' check points. The frame step has a header of its own.
#pragma once

#include "driver/frame.h"
#include "state/state.h"

#include <cstddef>
#include <cstdint>

extern int QuitRequest;
extern int ExitStatus;              // what the program returns
extern const StateVar DriverState[];

int StartUp();
void ResetPlayer();
int RunGame();                      // the entry point's body: outer loop and shutdown
int RunTestCard();                  // a still picture for checking a display
// The field loop's game step, between its menu and play-clock checks and
// the game-over check and frame wait: the hero, the actors, the contacts
// and the status bar.
void FieldStep(int buttons);
// One pass of the field loop, menus and game over included; false when
// the program must end.
bool FieldFrame();

// What the end of a run leaves behind (set from the command line).
extern const char *DumpStateFile;
extern const char *ScreenshotFile;
int EndRun(int status);
// The save file of the run (replaysave.cpp), before RunGame: a replay
// plays with the record its header gives (or a copy of the folder's save)
// in a scratch file, or in `saveTo`; --record notes what the run starts
// from. -1 after one line on stderr. EndRun removes the scratch file.
int PrepareRunSave(const char *saveTo, bool fromStateFile);
void EndRunSave();             // kit shut down, screenshot, state dump; returns the exit status
const int WriteFailedStatus = 4;    // a --record, --screenshot or --dump-state file could not be written

// --- the state as a whole (state.cpp, statefile.cpp, checkpoints.cpp) ---

// Every listed table, in the order of the dump.
const int MaxStateVars = 256;
int StateVarCount();
const StateVar &StateVarAt(int i);
int FindStateVar(const char *name, size_t length);   // its index, or -1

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
