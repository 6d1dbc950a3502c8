// save.h -- the progress flags, the 88-byte save record "qdww.sav" (which
// also holds the four action masks) and the play-time count.
#pragma once

extern unsigned char ProgressFlags[25];

bool TestFlag(int b, int n);
void SetFlag(int b, int n);

// The save record, field by field (file offsets in comments).
extern int SavedTotalExp;            // 0
extern int SavedPlayHours;           // 4
extern int SavedPlayMinutes;         // 8
extern int SavedPlaySeconds;         // 12
extern int SavedPlayFrames;          // 16
extern int SavedMaxHp;               // 20; > 0: a saved game exists
extern int SavedMagicPointsMax[4];   // 24
extern unsigned char SavedClearedOnce;          // 40
extern unsigned char SavedProgressFlags[25];    // 41
extern unsigned char SavedReserved[2];          // 66
extern int SavedFormatMark;          // 68
extern int KeyShot;                  // 72
extern int KeyJump;                  // 76
extern int KeyMagic;                 // 80
extern int KeyMenu;                  // 84

const int SaveRecordSize = 88;
// KeyShot, KeyJump, KeyMagic, KeyMenu of a new save: Z, X, C, A.
const int DefaultActionMasks[4] = {16, 32, 64, 128};
bool IsActionMask(int mask);         // exactly one of the bits 4-15
extern const char *SaveFileName;     // "qdww.sav"

extern unsigned char ClearedOnce;    // 1 once the game has been finished

extern int PlayFrames;               // 0-75
extern int PlaySeconds;              // 0-59
extern int PlayMinutes;              // 0-59
extern int PlayHours;                // 0-254

void LoadSave();
void WriteSave();
void CountPlayTime();
