// SPDX-License-Identifier: MIT
// save.cpp -- the progress flags, the save record "qdww.sav" and the
// play-time count.
//
// The record is kept field by field in the Saved* globals and the four
// action masks; one table, SaveFields, says where each lies in the 88
// little-endian bytes of the file, which game variable it copies and what
// it may hold. Writing, reading, the limits, the state list and the tests
// all walk it, so the layout never depends on the compiler's packing.
// A save replaces the file through a temporary one of its own, so a crash,
// a full disk or another game saving at the same moment leaves the old
// save or a new one, whole.
#include "save/save.h"

#include "platform/platform.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

unsigned char ProgressFlags[FlagBytes];

int SavedTotalExp;
int SavedPlayHours;
int SavedPlayMinutes;
int SavedPlaySeconds;
int SavedPlayFrames;
int SavedMaxHp;
int SavedMagicPointsMax[4];
unsigned char SavedClearedOnce;
unsigned char SavedProgressFlags[FlagBytes];
unsigned char SavedReserved[2];
int SavedFormatMark;
int KeyShot;
int KeyJump;
int KeyMagic;
int KeyMenu;

const char *SaveFileName = "qdww.sav";

unsigned char ClearedOnce;

int PlayFrames;
int PlaySeconds;
int PlayMinutes;
int PlayHours;

static const int FormatMark = 101;

// A save file is anyone's bytes. Where a value could break the game's
// arithmetic it is held to what the game itself can reach:
// - TotalExp only grows from 0: to nine digits (the ending shows eight),
//   which leaves a billion before an int ends for what a game adds;
// - the clock's fields, to the ranges CountPlayTime keeps them in;
// - the maximum health, to a byte: items raise it by 6 only below 128 and
//   by 2 for each of the sixteen spell items (165 at most);
// - the magic maxima, to 0-9 as the pick-ups cap them (the status bar
//   shows each as one digit cell);
// - ClearedOnce to 0 or 1 (the menus add 512 times it to a cell word);
// - an action mask that is not one of the bits 4-15 to its default, or
//   the title could not be left without a working SHOT.
// Flags, reserved bytes and the format mark may hold anything.
constexpr StateRange SavedExpRange{0, 999999999};
constexpr StateRange SavedMaxHpRange{0, 255};
constexpr StateRange AnyMask{0, 32768, CheckOneBit};

// The record's copies run on through every game of a run: LoadSave
// replaces only what the file holds.
template <typename T>
constexpr StateVar Saved(const char *name, T &table, StateRange range)
{
    return StateRow(name, table, range, 0, LifeRun);
}

// One of save's own values, as a field's game value.
template <auto &Value>
static void *Own()
{
    return &Value;
}

constexpr SaveField SaveFields[] = {
//   at  the record's copy: key, table, what it may hold                    the game's              copied        limited
    { 0, Saved("SavedTotalExp", SavedTotalExp, SavedExpRange),              RecordedTotalExp,       CopyBothWays, LimitToRange},
    { 4, Saved("SavedPlayHours", SavedPlayHours, {0, 254}),                 Own<PlayHours>,         CopyBothWays, LimitToRange},
    { 8, Saved("SavedPlayMinutes", SavedPlayMinutes, {0, 59}),              Own<PlayMinutes>,       CopyBothWays, LimitToRange},
    {12, Saved("SavedPlaySeconds", SavedPlaySeconds, {0, 59}),              Own<PlaySeconds>,       CopyBothWays, LimitToRange},
    {16, Saved("SavedPlayFrames", SavedPlayFrames, {0, 75}),                Own<PlayFrames>,        CopyBothWays, LimitToRange},
    {20, Saved("SavedMaxHp", SavedMaxHp, SavedMaxHpRange),                  RecordedMaxHp,          CopyBothWays, LimitToRange},
    {24, Saved("SavedMagicPointsMax", SavedMagicPointsMax, {0, 9}),         RecordedMagicPointsMax, CopyBothWays, LimitToRange},
    {40, Saved("SavedClearedOnce", SavedClearedOnce, StateFlag),            Own<ClearedOnce>,       CopyOnSave,   LimitToRange},
    {41, Saved("SavedProgressFlags", SavedProgressFlags, StateByteValue),   Own<ProgressFlags>,     CopyBothWays, LimitToRange},
    {66, Saved("SavedReserved", SavedReserved, StateByteValue),             nullptr,                CopyNever,    LimitToRange},
    {68, Saved("SavedFormatMark", SavedFormatMark, StateAnyInt),            nullptr,                CopyNever,    LimitToRange},
    {72, Saved("KeyShot", KeyShot, AnyMask),                                nullptr,                CopyNever,    LimitToDefault, DefaultActionMasks[0]},
    {76, Saved("KeyJump", KeyJump, AnyMask),                                nullptr,                CopyNever,    LimitToDefault, DefaultActionMasks[1]},
    {80, Saved("KeyMagic", KeyMagic, AnyMask),                              nullptr,                CopyNever,    LimitToDefault, DefaultActionMasks[2]},
    {84, Saved("KeyMenu", KeyMenu, AnyMask),                                nullptr,                CopyNever,    LimitToDefault, DefaultActionMasks[3]},
};
constexpr int FieldCount = sizeof SaveFields / sizeof SaveFields[0];
const int SaveFieldCount = FieldCount;

static constexpr int FieldElements(const SaveField &f) { return f.saved.rank ? f.saved.count[0] : 1; }
static constexpr int ElementSize(const SaveField &f) { return f.saved.type == StateByte ? 1 : 4; }

// Each field starts where the one before ends, and the last ends the record.
static constexpr bool FieldsFillTheRecord()
{
    int at = 0;
    for (const SaveField &f : SaveFields) {
        if (f.offset != at || f.saved.rank > 1)
            return false;
        at += FieldElements(f) * ElementSize(f);
    }
    return at == SaveRecordSize;
}
static_assert(FieldsFillTheRecord(), "the save record's fields must fill its 88 bytes in order");

// The state list: the flags, the record's fields as the table gives them,
// then the values of a game that the record copies.
#define F(i) SaveFields[i].saved
constinit const StateVar SaveState[] = {
    StateRow("ProgressFlags", ProgressFlags, StateByteValue),
    F(0), F(1), F(2), F(3), F(4), F(5), F(6), F(7), F(8), F(9), F(10), F(11), F(12), F(13), F(14),
    StateRow("ClearedOnce", ClearedOnce, StateFlag),
    // START counts on from the play time of the game before.
    StateRow("PlayFrames", PlayFrames, {0, 75}, 0, LifeRun),
    StateRow("PlaySeconds", PlaySeconds, {0, 59}, 0, LifeRun),
    StateRow("PlayMinutes", PlayMinutes, {0, 59}, 0, LifeRun),
    StateRow("PlayHours", PlayHours, {0, 254}, 0, LifeRun),
    {},
};
#undef F
static_assert(sizeof SaveState / sizeof SaveState[0] == FieldCount + 7, "every field of the record is listed");

bool TestFlag(int b, int n)
{
    if (b < 0 || b >= 25 || n < 0 || n > 7)
        return false;
    return (ProgressFlags[b] >> n) & 1;
}

void SetFlag(int b, int n)
{
    if (b < 0 || b >= 25 || n < 0 || n > 7)
        return;
    ProgressFlags[b] |= 1 << n;
}

// ---------------------------------------------------------------------------
// The record as bytes.

static unsigned char RecordBytes[SaveRecordSize];

static long long GetElement(const SaveField &f, int e)
{
    if (f.saved.type == StateByte)
        return ((const unsigned char *)f.saved.address)[e];
    return ((const int *)f.saved.address)[e];
}

static void PutElement(const SaveField &f, int e, long long v)
{
    if (f.saved.type == StateByte)
        ((unsigned char *)f.saved.address)[e] = (unsigned char)v;
    else
        ((int *)f.saved.address)[e] = (int)v;
}

void PackSaveRecord(unsigned char out[SaveRecordSize])
{
    for (const SaveField &f : SaveFields)
        for (int e = 0; e < FieldElements(f); e++) {
            unsigned u = (unsigned)GetElement(f, e);
            unsigned char *at = out + f.offset + e * ElementSize(f);
            for (int i = 0; i < ElementSize(f); i++)
                at[i] = (unsigned char)(u >> (8 * i));
        }
}

bool IsActionMask(int mask)
{
    return mask >= 16 && mask <= 32768 && (mask & (mask - 1)) == 0;
}

static long long Limited(const SaveField &f, long long v)
{
    if (f.limit == LimitToDefault)
        return IsActionMask((int)v) ? v : f.fallback;
    return v < f.saved.range.low ? f.saved.range.low : v > f.saved.range.high ? f.saved.range.high : v;
}

void UnpackSaveRecord(const unsigned char *in, int size)
{
    // What the bytes do not reach keeps its value.
    unsigned char bytes[SaveRecordSize];
    PackSaveRecord(bytes);
    std::memcpy(bytes, in, (size_t)(size < 0 ? 0 : size > SaveRecordSize ? SaveRecordSize : size));
    for (const SaveField &f : SaveFields)
        for (int e = 0; e < FieldElements(f); e++) {
            const unsigned char *at = bytes + f.offset + e * ElementSize(f);
            unsigned u = 0;
            for (int i = 0; i < ElementSize(f); i++)
                u |= (unsigned)at[i] << (8 * i);
            long long v = f.saved.type == StateByte ? (long long)u : (long long)(int)u;
            PutElement(f, e, Limited(f, v));
        }
}

// Copies a field between the record and the game, element by element.
static void CopyField(const SaveField &f, bool intoRecord)
{
    size_t bytes = (size_t)FieldElements(f) * (f.saved.type == StateByte ? 1 : sizeof(int));
    if (intoRecord)
        std::memcpy(f.saved.address, f.game(), bytes);
    else
        std::memcpy(f.game(), f.saved.address, bytes);
}

void ContinueSavedGame()
{
    for (const SaveField &f : SaveFields)
        if (f.copy == CopyBothWays)
            CopyField(f, false);
}

// ---------------------------------------------------------------------------
// The file.

// Writes RecordBytes to a temporary file of this write's own beside the
// save, forces it to the disk and renames it over the save (or, creating,
// to the save's name only while nothing is there). Two games saving at
// once each write their own file and the later rename wins whole; a link
// planted under a temporary name is never written through; a link named
// qdww.sav is replaced, not followed. On any failure the temporary file
// goes, the old save stays as it was, and false comes back with errno set.
static bool PutSaveFile(bool replace)
{
    std::string temp;
    if (replace)
        MakeFileWritable(SaveFileName);
    FILE *f = CreateFileBeside(SaveFileName, temp);
    if (!f)
        return false;
    errno = 0;
    bool ok = std::fwrite(RecordBytes, 1, SaveRecordSize, f) == (size_t)SaveRecordSize;
    ok = FlushFileToDisk(f) && ok;
    ok = std::fclose(f) == 0 && ok;
    ok = ok && (replace ? ReplaceFileDurably(temp.c_str(), SaveFileName)
                        : PlaceFileDurably(temp.c_str(), SaveFileName));
    if (!ok) {
        int error = errno ? errno : EIO;
        std::remove(temp.c_str());
        errno = error;
    }
    return ok;
}

void LoadSave()
{
    // A short file replaces only the start of the record.
    long n = ReadFileStart(SaveFileName, RecordBytes, SaveRecordSize);
    if (n >= 0) {
        UnpackSaveRecord(RecordBytes, (int)n);
        return;
    }
    // Only a missing file is created: one that exists but cannot be read
    // is the player's, not ours to overwrite.
    bool missing = std::strcmp(FileReadError(), "not found") == 0;
    KeyShot = DefaultActionMasks[0];
    KeyJump = DefaultActionMasks[1];
    KeyMagic = DefaultActionMasks[2];
    KeyMenu = DefaultActionMasks[3];
    if (!missing) {
        std::fprintf(stderr, "quarrowind: cannot read the save file %s: %s; it is left as it is\n",
                     SaveFileName, FileReadError());
        return;
    }
    PackSaveRecord(RecordBytes);
    PutSaveFile(false);
}

bool WriteSave()
{
    for (const SaveField &f : SaveFields)
        if (f.copy != CopyNever)
            CopyField(f, true);
    SavedFormatMark = FormatMark;
    PackSaveRecord(RecordBytes);
    if (PutSaveFile(true))
        return true;
    std::fprintf(stderr, "quarrowind: cannot save to %s: %s\n", SaveFileName, std::strerror(errno));
    return false;
}

// A second of play time is 76 field frames.
void CountPlayTime()
{
    if (++PlayFrames <= 75)
        return;
    PlayFrames = 0;
    if (++PlaySeconds <= 59)
        return;
    PlaySeconds = 0;
    if (++PlayMinutes <= 59)
        return;
    PlayMinutes = 0;
    if (PlayHours < 254)
        PlayHours++;
}
