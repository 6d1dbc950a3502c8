// SPDX-License-Identifier: MIT
// save.h -- the progress flags, the 88-byte save record "qdww.sav" (which
// also holds the four action masks) and the play-time count.
#pragma once

#include "state/state.h"

const int FlagBytes = 25;
extern unsigned char ProgressFlags[FlagBytes];

// Flag b.n is bit n of byte b. Only ever set during play, never cleared.
bool TestFlag(int b, int n);
void SetFlag(int b, int n);

// The bytes of the progress flags.
const int FlagWorldRooms = 0;     // 0-7: world room (x, y) cleared, its gate opened or item given: y.x
const int FlagLevelRooms = 8;     // 8-15: level room (x, y): (8 + y).x; a summoning room's boss beaten
const int FlagItems = 16;         // the abilities, bits below
const int FlagLevelMaps = 17;     // bit LevelIndex: the level's map is owned
const int FlagBossMarkers = 18;   // bit LevelIndex: the level's boss marker is owned
const int FlagBossRefills = 19;   // bit LevelIndex: health and magic refilled when its fight starts
const int FlagSpells = 20;        // 20-24: spell i learned is (20 + i / 8).(i % 8); a new game sets byte 20 whole
const int FlagGuardianItems = 21; // bits 4-7: the guardian of room 'H'-'K' has left its item, taken (bit RoomCode - 68)
const int FlagGates = 23;         // OPENGATE1-8 learned; bit b: level b + 1's entrance shown; the title's marks 0-6
const int FlagBossCalls = 24;     // CALLBOSS1-8 learned

// The bits of FlagItems: the ability items, kinds 41-47, and the final stage.
const int ItemWing = 0;
const int ItemSpellList = 1;
const int ItemWorldMap = 2;
const int ItemSecondJump = 3;
const int ItemDoubleExp = 4;
const int ItemArmour = 5;
const int ItemAllSpells = 6;      // every spell counts as learned
const int ItemFinalStage = 7;     // all eight bits of FlagGates set: the last hole and the guardians

inline bool TestSpellFlag(int spell) { return TestFlag(FlagSpells + spell / 8, spell % 8); }
inline void SetSpellFlag(int spell) { SetFlag(FlagSpells + spell / 8, spell % 8); }
inline bool TestWorldRoomFlag(int x, int y) { return TestFlag(FlagWorldRooms + y, x); }
inline void SetWorldRoomFlag(int x, int y) { SetFlag(FlagWorldRooms + y, x); }
inline bool TestLevelRoomFlag(int x, int y) { return TestFlag(FlagLevelRooms + y, x); }
inline void SetLevelRoomFlag(int x, int y) { SetFlag(FlagLevelRooms + y, x); }

// The save record's copies of the game's values (file offsets in comments;
// SaveFields below is the record itself).
extern int SavedTotalExp;            // 0
extern int SavedPlayHours;           // 4
extern int SavedPlayMinutes;         // 8
extern int SavedPlaySeconds;         // 12
extern int SavedPlayFrames;          // 16
extern int SavedMaxHp;               // 20; > 0: a saved game exists
extern int SavedMagicPointsMax[4];   // 24
extern unsigned char SavedClearedOnce;          // 40
extern unsigned char SavedProgressFlags[FlagBytes];    // 41
extern unsigned char SavedReserved[2];          // 66
extern int SavedFormatMark;          // 68
extern int KeyShot;                  // 72
extern int KeyJump;                  // 76
extern int KeyMagic;                 // 80
extern int KeyMenu;                  // 84

const int SaveRecordSize = 88;
// KeyShot, KeyJump, KeyMagic, KeyMenu of a new save: Z, X, C, A.
constexpr int DefaultActionMasks[4] = {16, 32, 64, 128};
bool IsActionMask(int mask);         // exactly one of the bits 4-15
extern const char *SaveFileName;     // "qdww.sav"

// How a field of the record meets the game.
enum SaveCopy : unsigned char {
    CopyBothWays,     // WriteSave stores the game's value; CONTINUE takes it back
    CopyOnSave,       // WriteSave stores it; the driver takes it after every LoadSave
    CopyNever,        // the record's own: reserved bytes, format mark, action masks
};
// What a value read from the file that lies outside `saved.range` becomes.
enum SaveLimit : unsigned char {
    LimitToRange,     // the nearer end of the range
    LimitToDefault,   // `fallback`, unless it is an action mask
};

// Where the game's value that a field copies lies. The values save/ owns
// it names itself; the three of the game above it are handed over by
// their owners, which define these (actors/hits.cpp TotalExp and
// PlayerMaxHp, magic/magic.cpp MagicPointsMax), so that save/ includes
// nothing of the game.
using GameValue = void *(*)();
void *RecordedTotalExp();
void *RecordedMaxHp();
void *RecordedMagicPointsMax();

// One field of the record: its place in the 88 bytes (ints 4 bytes
// little-endian, bytes 1), the record's copy as a state-list row (its key,
// table and the values the game can hold), and the game's value.
struct SaveField {
    int offset;
    StateVar saved;
    GameValue game;
    SaveCopy copy;
    SaveLimit limit;
    int fallback = 0;                // LimitToDefault: the value a damaged field gets
};
extern const SaveField SaveFields[];
extern const int SaveFieldCount;

// The record as the file's bytes, and back. Unpacking takes `size` bytes
// (a short file replaces only the start of the record) and limits every
// field as its row says.
void PackSaveRecord(unsigned char out[SaveRecordSize]);
void UnpackSaveRecord(const unsigned char *in, int size);
// CONTINUE: every CopyBothWays field from the record into the game.
void ContinueSavedGame();

extern unsigned char ClearedOnce;    // 1 once the game has been finished

extern int PlayFrames;               // 0-75
extern int PlaySeconds;              // 0-59
extern int PlayMinutes;              // 0-59
extern int PlayHours;                // 0-254

extern const StateVar SaveState[];

void LoadSave();
// false, said on stderr, when the save could not be written (the old file
// then stays as it was).
bool WriteSave();
void CountPlayTime();
