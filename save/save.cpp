// save.cpp -- the progress flags, the save record "qdww.sav" and the
// play-time count.
//
// The record is kept field by field in the Saved* globals and the four
// action masks; it is turned into its 88 little-endian bytes only at the
// file, so the layout never depends on the compiler's struct packing.
// A save replaces the file through a temporary one, so a crash or a full
// disk mid-write leaves the old save (or the new one) whole.
#include "save/save.h"

#include "actors/actors.h"
#include "magic/magic.h"
#include "platform/platform.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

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

// The record runs on through every game of a run: LoadSave replaces only
// what the file holds. So does the play time (START counts on from it).
static const StateRange AnyMask{0, 32768, CheckOneBit};

constinit const StateVar SaveState[] = {
    StateRow("ProgressFlags", ProgressFlags, StateByteValue),
    StateRow("SavedTotalExp", SavedTotalExp, StateAnyInt, 0, LifeRun),
    StateRow("SavedPlayHours", SavedPlayHours, StateAnyInt, 0, LifeRun),
    StateRow("SavedPlayMinutes", SavedPlayMinutes, StateAnyInt, 0, LifeRun),
    StateRow("SavedPlaySeconds", SavedPlaySeconds, StateAnyInt, 0, LifeRun),
    StateRow("SavedPlayFrames", SavedPlayFrames, StateAnyInt, 0, LifeRun),
    StateRow("SavedMaxHp", SavedMaxHp, StateAnyInt, 0, LifeRun),
    StateRow("SavedMagicPointsMax", SavedMagicPointsMax, StateAnyInt, 0, LifeRun),
    StateRow("SavedClearedOnce", SavedClearedOnce, StateByteValue, 0, LifeRun),
    StateRow("SavedProgressFlags", SavedProgressFlags, StateByteValue, 0, LifeRun),
    StateRow("SavedReserved", SavedReserved, StateByteValue, 0, LifeRun),
    StateRow("SavedFormatMark", SavedFormatMark, StateAnyInt, 0, LifeRun),
    StateRow("KeyShot", KeyShot, AnyMask, 0, LifeRun),
    StateRow("KeyJump", KeyJump, AnyMask, 0, LifeRun),
    StateRow("KeyMagic", KeyMagic, AnyMask, 0, LifeRun),
    StateRow("KeyMenu", KeyMenu, AnyMask, 0, LifeRun),
    StateRow("ClearedOnce", ClearedOnce, StateFlag),
    StateRow("PlayFrames", PlayFrames, {0, 75}, 0, LifeRun),
    StateRow("PlaySeconds", PlaySeconds, {0, 59}, 0, LifeRun),
    StateRow("PlayMinutes", PlayMinutes, {0, 59}, 0, LifeRun),
    StateRow("PlayHours", PlayHours, {0, 254}, 0, LifeRun),
    {},
};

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

static void PutInt(int at, int v)
{
    unsigned u = (unsigned)v;
    for (int i = 0; i < 4; i++)
        RecordBytes[at + i] = (unsigned char)(u >> (8 * i));
}

static int GetInt(int at)
{
    unsigned u = 0;
    for (int i = 0; i < 4; i++)
        u |= (unsigned)RecordBytes[at + i] << (8 * i);
    return (int)u;
}

static void PackRecord()
{
    PutInt(0, SavedTotalExp);
    PutInt(4, SavedPlayHours);
    PutInt(8, SavedPlayMinutes);
    PutInt(12, SavedPlaySeconds);
    PutInt(16, SavedPlayFrames);
    PutInt(20, SavedMaxHp);
    for (int i = 0; i < 4; i++)
        PutInt(24 + 4 * i, SavedMagicPointsMax[i]);
    RecordBytes[40] = SavedClearedOnce;
    std::memcpy(RecordBytes + 41, SavedProgressFlags, 25);
    std::memcpy(RecordBytes + 66, SavedReserved, 2);
    PutInt(68, SavedFormatMark);
    PutInt(72, KeyShot);
    PutInt(76, KeyJump);
    PutInt(80, KeyMagic);
    PutInt(84, KeyMenu);
}

static void UnpackRecord()
{
    SavedTotalExp = GetInt(0);
    SavedPlayHours = GetInt(4);
    SavedPlayMinutes = GetInt(8);
    SavedPlaySeconds = GetInt(12);
    SavedPlayFrames = GetInt(16);
    SavedMaxHp = GetInt(20);
    for (int i = 0; i < 4; i++)
        SavedMagicPointsMax[i] = GetInt(24 + 4 * i);
    SavedClearedOnce = RecordBytes[40];
    std::memcpy(SavedProgressFlags, RecordBytes + 41, 25);
    std::memcpy(SavedReserved, RecordBytes + 66, 2);
    SavedFormatMark = GetInt(68);
    KeyShot = GetInt(72);
    KeyJump = GetInt(76);
    KeyMagic = GetInt(80);
    KeyMenu = GetInt(84);
}

bool IsActionMask(int mask)
{
    return mask >= 16 && mask <= 32768 && (mask & (mask - 1)) == 0;
}

// A damaged or cut-off file must not cost the player a button: without
// a working SHOT the title could never be left.
static void MendMasks()
{
    int *masks[4] = {&KeyShot, &KeyJump, &KeyMagic, &KeyMenu};
    for (int k = 0; k < 4; k++)
        if (!IsActionMask(*masks[k]))
            *masks[k] = DefaultActionMasks[k];
}

// ---------------------------------------------------------------------------
// The file.

static char TempName[4096];

// Writes RecordBytes to "<name>.tmp", forces it to the disk and renames
// it over the save. On any failure the temporary file goes and the old
// save stays as it was.
static void ReplaceSaveFile()
{
    int len = std::snprintf(TempName, sizeof TempName, "%s.tmp", SaveFileName);
    if (len < 0 || len >= (int)sizeof TempName)
        return;
    MakeFileWritable(SaveFileName);
    FILE *f = std::fopen(TempName, "wb");
    if (!f)
        return;
    bool ok = std::fwrite(RecordBytes, 1, SaveRecordSize, f) == (size_t)SaveRecordSize;
    ok = FlushFileToDisk(f) && ok;
    ok = std::fclose(f) == 0 && ok;
    ok = ok && ReplaceFileDurably(TempName, SaveFileName);
    if (!ok)
        std::remove(TempName);
}

void LoadSave()
{
    FILE *f = std::fopen(SaveFileName, "rb");
    if (f) {
        // A short file replaces only the start of the record.
        PackRecord();
        unsigned char buf[SaveRecordSize];
        size_t n = std::fread(buf, 1, SaveRecordSize, f);
        std::fclose(f);
        std::memcpy(RecordBytes, buf, n);
        UnpackRecord();
        MendMasks();
        return;
    }
    // Only a missing file is created: one that exists but cannot be read
    // is the player's, not ours to overwrite.
    bool missing = errno == ENOENT;
    KeyShot = DefaultActionMasks[0];
    KeyJump = DefaultActionMasks[1];
    KeyMagic = DefaultActionMasks[2];
    KeyMenu = DefaultActionMasks[3];
    if (!missing)
        return;
    PackRecord();
    ReplaceSaveFile();
}

void WriteSave()
{
    SavedTotalExp = TotalExp;
    SavedPlayHours = PlayHours;
    SavedPlayMinutes = PlayMinutes;
    SavedPlaySeconds = PlaySeconds;
    SavedPlayFrames = PlayFrames;
    SavedMaxHp = PlayerMaxHp;
    for (int i = 0; i < 4; i++)
        SavedMagicPointsMax[i] = MagicPointsMax[i];
    std::memcpy(SavedProgressFlags, ProgressFlags, 25);
    SavedClearedOnce = ClearedOnce;
    SavedFormatMark = FormatMark;
    PackRecord();
    ReplaceSaveFile();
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
