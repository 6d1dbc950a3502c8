// SPDX-License-Identifier: MIT
// game.cpp -- start-up, the outer loop (fresh state, save, title, game)
// and the field loop, one game frame per pass, in a fixed order.
#include "driver/driver.h"

#include "actors/actors.h"
#include "display/display.h"
#include "field/field.h"
#include "input/input.h"
#include "magic/magic.h"
#include "platform/platform.h"
#include "save/save.h"
#include "screens/screens.h"
#include "sound/sound.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

int QuitRequest;
int ExitStatus;
int CurrentLoop = LoopField;

constinit const StateVar DriverState[] = {
    StateRow("ExitStatus", ExitStatus, StateAnyInt, 0, LifeReport),
    StateRow("QuitRequest", QuitRequest, StateByteValue),
    {},
};

const char *const LoopNames[LoopPlaces] = {
    "field", "title", "keyconfig", "pause", "gameover", "prompt",
    "ending", "levelentry", "flash", "shake", "chasm",
};

const char *DumpStateFile;
const char *ScreenshotFile;

static const char *const TileSheetFile = "qddat/qd_col.png";

// Set once the kit, the tile sheet, the sounds and the recording are in
// place: a run that failed before writes nothing, not even the dump or the
// screenshot (a black picture, a zeroed dump that a harness could take for
// a real one).
static bool StartedUp = false;

int StartUp()
{
    StartedUp = false;
    SetLogFile(0);
    SetScreenMode(224, 144, 32, 60);
    SetWindowTitle("Quarrowind for Windows");
    SetVerticalSyncWait(1);
    ChangeWindowMode(1);
    if (InitKit() == -1)
        return -1;
    SetDrawTarget(DrawScreenBack);
    SetArchiveUse(1);
    SetArchiveExtension("dat");
    char key[24];
    std::snprintf(key, sizeof key, "%08d", (int)QW_ARCHIVE_KEY);
    SetArchiveKey(key);
    SetTransparentColor(0, 0, 255);
    ZeroDisplayMemory();
    PresentCounter = 0;
    PreviousWord = 0;
    if (LoadDividedImage(TileSheetFile, 464, 16, 29, 8, 8, TileSheet) == -1) {
        // The one message of the program: without it a player who started
        // the game from a terminal would not learn why nothing opened.
        if (!std::strcmp(ImageLoadError(), "not found"))
            SayStartFailure("cannot read the tile sheet %s (needs a data folder qddat/ or an archive "
                            "qddat.dat in the working folder)", TileSheetFile);
        else
            SayStartFailure("cannot use the tile sheet %s: %s", TileSheetFile, ImageLoadError());
        return -1;
    }
    LoadSounds();
    if (!OpenRecording())
        return -1;
    StartedUp = true;
    return 0;
}

// Set as each blocking sequence begins, and by the field loop before the
// frame wait that ends each of its passes. After the window has closed it
// keeps the place where that was seen, so that a dump written at exit
// says whether it can be loaded and played on.
void EnterLoop(int place)
{
    if (!IsWindowClosed() && place >= 0 && place < LoopPlaces)
        CurrentLoop = place;
}

static void CannotWrite(const char *what, const char *file)
{
    int error = errno;
    if (error)
        std::fprintf(stderr, "quarrowind: cannot write the %s %s: %s\n", what, file, std::strerror(error));
    else
        std::fprintf(stderr, "quarrowind: cannot write the %s %s\n", what, file);
}

// A run that was asked for a file and could not write it has not done
// what it was asked: it ends with WriteFailedStatus rather than 0 (a run
// that already ends in failure keeps its own status).
int EndRun(int status)
{
    bool failed = EndKit() != 0;   // the recording, closed first so the dump can say how it went
    if (!StartedUp) {
        // Only the recording can have failed to open: a file not written.
        ExitStatus = failed ? WriteFailedStatus : status;
        EndRunSave();
        return ExitStatus;
    }
    if (ScreenshotFile)
        ComposeLastPicture();
    errno = 0;
    if (ScreenshotFile && WriteBackBufferPng(ScreenshotFile) != 0) {
        CannotWrite("screenshot", ScreenshotFile);
        failed = true;
    }
    if (failed && status == 0)
        status = WriteFailedStatus;
    ExitStatus = status;
    errno = 0;
    if (DumpStateFile && DumpState(DumpStateFile) != 0) {
        CannotWrite("state dump", DumpStateFile);
        if (status == 0)
            status = WriteFailedStatus;
    }
    EndRunSave();
    return status;
}

void ResetPlayer()
{
    ActorKind[0] = KindHero;
    ActorX[0] = 112;
    ActorY[0] = 200;
    ActorZ[0] = 0;
    ActorVz[0] = 8;
    ActorDir[0] = 2;
    ActorAnim[0] = 0;
    LevelIndex = -1;
}

static void NewGameState()
{
    std::memset(ProgressFlags, 0, sizeof ProgressFlags);
    ProgressFlags[FlagSpells] = 255;   // spells 0-7 learned
    ScrollX = 8;
    ScrollY = 8;
    RoomX = RoomY = WorldRoomX = WorldRoomY = 3;
    TotalExp = 0;
    CurrentMap = 0;
    QuitRequest = 0;
}

static void StartGame()
{
    for (int i = 0; i < 4; i++)
        MagicPoints[i] = MagicPointsMax[i];
    PlayerHp = PlayerMaxHp;
    WeaponElement = ElementFire;
    WeaponLevel = 1;
    SecretSteps = 0;
    PlayerExp = 0;
    FrameCounter = 0;
    BurstStep = 8;
    ActorHurt[0] = 120;
    ShownHp = PlayerHp - 1;
    ShownExp = 0;
    ScrollX = 16;
    ScrollY = 108;
    BossFight = 0;
    AirJumpReady = 0;
}

void FieldStep(int buttons)
{
    UpdatePlayer(buttons);
    UpdateActors();
    for (int slot = 1; slot <= 6; slot++) {
        HitEnemyWithShots(slot);
        TouchPlayer(slot);
    }
    for (int b = 0; b < BulletSlots; b++)
        HitPlayerWithBullet(b);
    UpdateStatusBar();
}

bool FieldFrame()
{
    int buttons = HeldButtons();
    if (buttons & KeyMenu) {
        PlaySe(SoundMenu);
        if (PauseMenu() == -1)
            return false;
        if (QuitRequest > 0)
            return true;
    }
    CountPlayTime();
    FieldStep(buttons);
    if (PlayerHp < 1 && GameOver() == -1)
        return false;
    EnterLoop(LoopField);
    WaitFrames(1);   // a closed window is seen below
    AdvanceFrameCounter();
    if (SpellEffectTimer > 0 && --SpellEffectTimer < 1)
        SpellEffect = SpellEffectNone;
    return !(ProcessMessage() == -1 || IsKeyDown(1));
}

int RunGame()
{
    if (StartUp() == -1)
        return -1;
    bool running = true;
    while (running) {
        // Every game starts as the first one did; what the lifetimes of the
        // state lists mark as running on (play time, a spell effect, the
        // drop cycle, the random generator, the save record, the display,
        // the sound and the buttons) carries over.
        ResetGameState(ResetForNewGame);
        ResetDisplay(ScrollX, ScrollY);
        SetDisplayFlags(DisplayBlank);
        StopMusicFast();
        ResetPlayer();
        NewGameState();
        LoadSave();
        ClearedOnce = SavedClearedOnce;
        PlayerMaxHp = 32;
        for (int i = 0; i < 4; i++)
            MagicPointsMax[i] = 1;

        bool fromFile = StateFileWaiting();
        if (fromFile) {
            PlaySe(SoundMenu);   // START, as the title plays it
        } else {
            for (;;) {
                int r = TitleMenu();
                if (r == -1)
                    return -1;
                if (QuitRequest > 0) {
                    running = false;
                    break;
                }
                if (r <= 0)
                    break;
            }
        }
        if (!running)
            break;

        StartGame();
        ClearLayers(ScrollX, ScrollY);
        LoadRoom();
        ClearSpellEntry();
        DrawStatusBar();
        PlayMusic(TrackWorld);
        if (fromFile) {
            // The dump was written after a pass of the field loop whose
            // closing poll found the window closed: take that poll now.
            ApplyStateFile();
            PollButtons();
            CheckStatePoint();
        }
        while (QuitRequest <= 0)
            if (!FieldFrame()) {
                running = false;
                break;
            }
    }
    EndKit();
    return 0;
}
