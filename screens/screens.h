// screens.h -- the status bar and every full screen: title and key
// configuration, pause menu, game over, save-and-quit prompt, ending, and
// the world and level announcements.
#pragma once

// Status bar.
extern int ShownHp;
extern int ShownExp;
void DrawStatusBar();
void UpdateStatusBar();
void DrawSpellEntry();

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
