// SPDX-License-Identifier: MIT
// screens.h -- the status bar and every full screen: title and key
// configuration, pause menu, game over, save-and-quit prompt, ending, and
// the world and level announcements.
#pragma once

#include "state/state.h"

// Sprites of the status bar and the menus (the field's own stop at 125).
const int CursorSprite = 126;       // the menus' cursor; in the pause menu the right arrow
const int CursorLeftSprite = 125;   // the pause menu's left arrow
const int SpellMarkSprite = 127;    // the pause menu: beside the browsed spell in the grid
const int MaxHpSprite = 127;        // the status bar's maximum-health mark

// Cell words of the menus.
const int CellCursor = 8267;        // tile 75, in front: the prompt's and the pause menu's cursor
const int CellTitleCursor = 10315;  // the same tile with bit 11, on the title and key configuration
const int CellArrowLeft = 8266;     // tile 74, in front
const int CellSpellPointer = 8268;  // tile 76, in front
const int CellMarkSet = 6434;       // tile 290: a progress mark earned (title)
const int CellMarkClear = 6435;     // tile 291: not earned

// Status bar.
extern int ShownHp;
extern int ShownExp;
extern const StateVar StatusState[];
void DrawStatusBar();
void UpdateStatusBar();
void DrawSpellEntry();
void PutNameInBox(const char *name);   // the weapon-name box, (18..26, 16)

// Title and key configuration.
int TitleMenu();
int KeyConfigScreen();
void PrepareMenuScreen();

// Pause menu.
extern const int LevelMapRecords[8][12];
int PauseMenu();
void DrawPauseMenu();
int PauseFrame();

// Game over, prompt, ending.
int GameOver();
int SaveQuitPrompt();
int RunEnding();

// World and level entry.
extern const int LevelEntryTable[9][7];
void EnterOrLeaveLevel();
