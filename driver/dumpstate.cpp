// dumpstate.cpp -- the program-wide state as JSON, each table under its
// own name, for replay tests and for players who compare runs.
#include "driver/driver.h"

#include "actors/actors.h"
#include "display/display.h"
#include "field/field.h"
#include "input/input.h"
#include "magic/magic.h"
#include "save/save.h"
#include "screens/screens.h"
#include "sound/sound.h"

#include <cstdio>

// Writes the game's global variables to a file as one JSON object of integers and integer arrays.
// DumpState opens the file and keeps it in Out, where the helpers find it, and First tells them
// whether a comma is due. Int and Array each call Key and then write the value; ScrollPairs,
// Sprites and Layers are nested, so DumpState calls Key itself and prints their brackets. The
// game's variables are only read. Write errors are not looked for value by value but once at the
// end.
static FILE *Out;
static bool First;

// Writes the comma that ends the previous entry, then the key; exactly one value must follow each
// call. The comma goes in front because JSON allows none after the last entry: ExitStatus gets
// none, QuitRequest and each later key get one. The name goes out unescaped, so it must hold no
// quote or backslash.
static void Key(const char *name)
{
    std::fprintf(Out, "%s\n  \"%s\": ", First ? "" : ",", name);
    First = false;
}

static void Int(const char *name, long long v)
{
    Key(name);
    std::fprintf(Out, "%lld", v);
}

// The cast to long long lets one format serve int and unsigned char elements, and makes bytes come
// out as numbers, not characters. The elements 4, 5, 6 give [4,5,6], and n = 0 gives []. Nothing
// checks n against the array, so a caller's count must not exceed its length.
template <typename T>
static void List(const T *v, int n)
{
    std::fputc('[', Out);
    for (int i = 0; i < n; i++)
        std::fprintf(Out, "%s%lld", i ? "," : "", (long long)v[i]);
    std::fputc(']', Out);
}

template <typename T>
static void Array(const char *name, const T *v, int n)
{
    Key(name);
    List(v, n);
}

int DumpState(const char *file)
{
    Out = std::fopen(file, "w");
    if (!Out)
        return -1;
    // Set on each call, not just at program start, so that a second dump would also begin without
    // a comma.
    First = true;
    std::fputc('{', Out);

    // driver
    Int("ExitStatus", ExitStatus);
    Int("QuitRequest", QuitRequest);
    Int("PresentCounter", PresentCounter);
    Int("FrameCounter", FrameCounter);

    // display
    Int("DisplayFlags", DisplayFlags);
    Int("HpGaugeLength", HpGaugeLength);
    Int("ExpGaugeLength", ExpGaugeLength);
    Key("ScrollPairs");
    std::fprintf(Out, "[[%d,%d],[%d,%d]]", ScrollPairs[0][0], ScrollPairs[0][1], ScrollPairs[1][0],
                 ScrollPairs[1][1]);
    Key("Sprites");
    std::fputc('[', Out);
    for (int n = 0; n < 128; n++)
        std::fprintf(Out, "%s[%d,%d,%d]", n ? "," : "", Sprites[n][0], Sprites[n][1], Sprites[n][2]);
    std::fputc(']', Out);
    Key("Layers");
    std::fputc('[', Out);
    // Nested as layer, row, cell: four layers of 32 rows, each row a List of 32 numbers. The line
    // break before each layer only helps a reader compare two dumps.
    for (int l = 0; l < 4; l++) {
        std::fprintf(Out, "%s\n   [", l ? "," : "");
        for (int r = 0; r < 32; r++) {
            std::fprintf(Out, "%s", r ? "," : "");
            List(Layers[l][r], 32);
        }
        std::fputc(']', Out);
    }
    std::fputc(']', Out);

    // input
    Int("HeldWord", HeldWord);
    Int("PreviousWord", PreviousWord);

    // sound
    Array("EffectHandles", EffectHandles, EffectCount);
    Array("EffectGuard", EffectGuard, EffectCount);
    Array("TrackHandles", TrackHandles, TrackCount);
    Array("TrackVolume", TrackVolume, TrackCount);
    Array("TrackFadeStep", TrackFadeStep, TrackCount);
    Int("CurrentTrack", CurrentTrack);

    // save
    Array("ProgressFlags", ProgressFlags, 25);
    Int("SavedTotalExp", SavedTotalExp);
    Int("SavedPlayHours", SavedPlayHours);
    Int("SavedPlayMinutes", SavedPlayMinutes);
    Int("SavedPlaySeconds", SavedPlaySeconds);
    Int("SavedPlayFrames", SavedPlayFrames);
    Int("SavedMaxHp", SavedMaxHp);
    Array("SavedMagicPointsMax", SavedMagicPointsMax, 4);
    Int("SavedClearedOnce", SavedClearedOnce);
    Array("SavedProgressFlags", SavedProgressFlags, 25);
    Array("SavedReserved", SavedReserved, 2);
    Int("SavedFormatMark", SavedFormatMark);
    Int("KeyShot", KeyShot);
    Int("KeyJump", KeyJump);
    Int("KeyMagic", KeyMagic);
    Int("KeyMenu", KeyMenu);
    Int("ClearedOnce", ClearedOnce);
    Int("PlayFrames", PlayFrames);
    Int("PlaySeconds", PlaySeconds);
    Int("PlayMinutes", PlayMinutes);
    Int("PlayHours", PlayHours);

    // field
    Int("CurrentMap", CurrentMap);
    Int("LevelIndex", LevelIndex);
    Int("RoomX", RoomX);
    Int("RoomY", RoomY);
    Int("WorldRoomX", WorldRoomX);
    Int("WorldRoomY", WorldRoomY);
    Int("RoomCode", RoomCode);
    Int("EventX", EventX);
    Int("EventY", EventY);
    Array("RoomMap", RoomMap, 256);
    Int("BreakableLeft", BreakableLeft);
    Array("PaintMap", PaintMap, 256);
    Int("PaintLeft", PaintLeft);
    Int("BossFight", BossFight);
    Int("ScrollX", ScrollX);
    Int("ScrollY", ScrollY);
    Int("PrevButtons", PrevButtons);
    Int("AirJumpReady", AirJumpReady);
    Int("ReturnX", ReturnX);
    Int("ReturnY", ReturnY);
    Int("ReturnRoomX", ReturnRoomX);
    Int("ReturnRoomY", ReturnRoomY);
    Int("SecretSteps", SecretSteps);

    // actors
    Array("ActorKind", ActorKind, ActorSlots);
    // Each slot is written, in use or not, so a position in the list is the slot number. Slot 0 is
    // the one ResetPlayer fills.
    Array("ActorX", ActorX, ActorSlots);
    Array("ActorY", ActorY, ActorSlots);
    Array("ActorZ", ActorZ, ActorSlots);
    Array("ActorVx", ActorVx, ActorSlots);
    Array("ActorVy", ActorVy, ActorSlots);
    Array("ActorVz", ActorVz, ActorSlots);
    Array("ActorHp", ActorHp, ActorSlots);
    Array("ActorDir", ActorDir, ActorSlots);
    Array("ActorAnim", ActorAnim, ActorSlots);
    Array("ActorHurt", ActorHurt, ActorSlots);
    Int("PlayerHp", PlayerHp);
    // RandomState is unsigned; widening it to long long keeps values of 2147483648 and above
    // positive.
    Int("RandomState", RandomState);
    Array("ShotKind", ShotKind, ShotSlots);
    Array("ShotX", ShotX, ShotSlots);
    Array("ShotY", ShotY, ShotSlots);
    Array("ShotZ", ShotZ, ShotSlots);
    Array("ShotDx", ShotDx, ShotSlots);
    Array("ShotDy", ShotDy, ShotSlots);
    Array("BulletKind", BulletKind, BulletSlots);
    Array("BulletX", BulletX, BulletSlots);
    Array("BulletY", BulletY, BulletSlots);
    Array("BulletDx", BulletDx, BulletSlots);
    Array("BulletDy", BulletDy, BulletSlots);
    Int("BurstStep", BurstStep);
    Int("BurstX", BurstX);
    Int("BurstY", BurstY);
    Int("PlayerMaxHp", PlayerMaxHp);
    Int("PlayerExp", PlayerExp);
    Int("TotalExp", TotalExp);
    Int("EnemiesLeft", EnemiesLeft);
    Int("DropCycle", DropCycle);

    // magic
    Array("SpellEntry", SpellEntry, 8);
    Int("SpellEntryCount", SpellEntryCount);
    Array("MagicPoints", MagicPoints, 4);
    Array("MagicPointsMax", MagicPointsMax, 4);
    Int("WeaponElement", WeaponElement);
    Int("WeaponLevel", WeaponLevel);
    Int("SpellEffect", SpellEffect);
    Int("SpellEffectTimer", SpellEffectTimer);

    // screens
    Int("ShownHp", ShownHp);
    Int("ShownExp", ShownExp);

    std::fputs("\n}\n", Out);
    bool ok = !std::ferror(Out);
    // Output is buffered, so a full disk may show only when fclose flushes the rest. ferror has to
    // be asked before, while the stream is still open, and fclose stands left of the && so that it
    // runs even after an earlier error.
    ok = std::fclose(Out) == 0 && ok;
    return ok ? 0 : -1;
}
