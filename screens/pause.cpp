// SPDX-License-Identifier: MIT
// pause.cpp -- the pause and status menu. MENU slides a status page up
// over the frozen field: WING, SPELL and ENDGAME, the items owned, the
// magic points, the grid of spells learned and a map. With the SPELL item
// left and right browse the learned spells; WING flies the hero home,
// ENDGAME goes to the save-and-quit prompt.
//
// The page lives in layer 1 rows 18-31, below the status bar, and comes
// into view by scrolling the overlay up 112 pixels, so the gauge box and
// the weapon-name box (rows 15-17) stand at the top of the screen above it.
#include "screens/screens.h"

#include "actors/actors.h"
#include "display/display.h"
#include "driver/driver.h"
#include "field/field.h"
#include "input/input.h"
#include "magic/magic.h"
#include "platform/platform.h"
#include "save/save.h"
#include "sound/sound.h"

enum PauseEntry { EntryWing, EntrySpell, EntryEndgame };
static const int CursorClosed = 9;       // JUMP or MENU
static const int CursorWing = 10;        // closed by choosing WING

// Cells of the page; the menus' shared ones are in screens.h.
static const int CellSpellKnown = 78;
static const int CellSpellUnknown = 77;
static const int CellPageMarkSet = 290;  // the title's marks, without its extra bits
static const int CellPageMarkClear = 291;
static const int CellMapRoom = 292;
static const int CellMapHero = 8654;     // tile 462
static const int CellMapSummoning = 463;
static const int CellWorldHero = 52;
static const int CellAbilityIcon = 4340; // + 4 x item: tiles 244-271
static const int CellLevelItemIcon = 4368;   // + 4 x item: tiles 272-283
static const int CellPointIcon = 4153;   // + d: the direction icons 57-60
static const int CellSlash = 461;
static const int CellSequence = 204;     // + 4 x direction: the big arrows 208-223

static const int SpellCallBoss8 = 39;
static const int SequenceCallBoss8 = 9;  // its eight places show 240-243

static const int PageRow = 18;           // layer 1 rows 18-31
static const int PageScroll = 112;       // brings row 14 to the top of the screen

// Rooms of the map are one cell each; x and y already on the map (0-7).
static void PutMapCell(int x, int y, int word) { PutCell(1, 19 + x, 19 + y, word); }

static void DrawLevelMap()
{
    const int *rec = LevelMapRecords[LevelIndex & 7];
    for (int row = 0; row < 8; row++)
        for (int col = 0; col < 8; col++)
            if ((rec[row] >> (7 - col)) & 1)
                PutMapCell(col, row, CellMapRoom);
    PutMapCell(((RoomX + rec[8]) % 8 + 8) % 8, ((RoomY + rec[9]) % 8 + 8) % 8, CellMapHero);
    // Shown until the level's boss is beaten (beating it teaches the next
    // gate spell); level 8 has no next gate, so its mark stays.
    if (TestFlag(FlagBossMarkers, LevelIndex) && (LevelIndex == 7 || !TestFlag(FlagGates, LevelIndex + 1)))
        PutMapCell(rec[10], rec[11], CellMapSummoning);
}

static void DrawWorldMap()
{
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) {
            int e = RoomDescriptorAt(y * 8 + x).code;
            // Level 8's entrance (232) is never shown.
            if (e >= RoomEntrance && e <= RoomEntrance + 7 && TestFlag(FlagGates, e - RoomEntrance - 1))
                PutMapCell(x, y, CellDigit0 + e - RoomEntrance);
        }
    PutMapCell(RoomX & 7, RoomY & 7, CellWorldHero);
}

static void PutIcon(int x, int y, int cell)
{
    for (int k = 0; k < 4; k++)
        PutCell(1, x + k % 2, y + k / 2, cell + k);
}

void DrawPauseMenu()
{
    // Nothing of an earlier opening stays: the browser starts afresh.
    FillCells(1, 0, PageRow, 32, 32 - PageRow, CellBlank);

    DrawFrame(1, 19, 8, 3);
    DrawFrame(11, 21, 6, 2);
    DrawFrame(19, 19, 8, 8);
    DrawFrame(13, 29, 14, 2);

    if (!TestFlag(FlagItems, ItemWorldMap))
        for (int i = 0; i < 7; i++)
            PutCell(1, 8 - i, 23, TestFlag(FlagGates, i) ? CellPageMarkSet : CellPageMarkClear);

    if (TestFlag(FlagItems, ItemWing))
        PutText(2, 19, "WING");
    if (TestFlag(FlagItems, ItemSpellList))
        PutText(2, 20, "SPELL");
    PutText(2, 21, "ENDGAME");

    for (int j = 0; j < SpellCount; j++)
        PutCell(1, 4 + j % 8, 27 + j / 8, TestSpellFlag(j) ? CellSpellKnown : CellSpellUnknown);
    for (int j = 0; j < 7; j++)
        if (TestFlag(FlagItems, j))
            PutIcon(13 + 2 * j, 29, CellAbilityIcon + 4 * j);
    for (int d = 0; d < 4; d++) {
        PutCell(1, 0, 28 + d, CellPointIcon + d);
        PutCell(1, 1, 28 + d, CellDigit0 + MagicPoints[d]);
        PutCell(1, 2, 28 + d, CellSlash);
        PutCell(1, 3, 28 + d, CellDigit0 + MagicPointsMax[d]);
    }

    if (CurrentMap > MapWorld) {
        // j: the map, the boss marker, the refill.
        for (int j = 0; j < 3; j++) {
            if (!TestFlag(FlagLevelMaps + j, LevelIndex))
                continue;
            PutIcon(11 + 2 * j, 21, CellLevelItemIcon + 4 * j);
            if (j == 0)
                DrawLevelMap();
        }
    } else if (TestFlag(FlagItems, ItemWorldMap)) {
        DrawWorldMap();
    }

    DrawLogo();
}

int PauseFrame()
{
    EnterLoop(LoopPause);
    FrameCounter++;
    if (WaitFrames(1) == -1)
        return -1;
    AdvanceFrameCounter();
    return 0;
}

// The browsed spell's name in the weapon-name box (solid, as the status
// bar keeps it) and its sequence below the entries: the first direction
// at columns 1-2, the eighth at 15-16.
static void DrawBrowsedSpell(int a)
{
    PutNameInBox(SpellTable[a].name);
    uint32_t v = SpellTable[a].sequence;
    for (int k = 0; k < 8; k++) {
        int f = a == SpellCallBoss8 ? SequenceCallBoss8 : (int)(v & 15);
        for (int ky = 0; ky < 2; ky++)
            for (int kx = 0; kx < 2; kx++)
                PutCell(1, 15 - 2 * k + kx, 25 + ky, f > 0 ? CellSequence + 4 * f + 2 * ky + kx : CellBlank);
        v >>= 4;
    }
}

// The hero rises out of the room, turning; at home he starts afresh in
// world room (3, 3). In a boss fight the closed room holds him: it costs
// health and he falls back in.
static int FlyHome()
{
    if (ActorZ[0] >= 0)
        SaveReturnPoint();
    while (ActorZ[0] > -80) {
        ActorDir[0] = ActorZ[0] & 7;
        DrawActorSprites(0);
        if (WaitFrames(1) == -1)
            return -1;
        ActorZ[0] -= 4;
    }
    if (BossFight) {
        ShakeScreen();
        PlayerHp -= 2;
        ActorHurt[0] = 60;
        return 0;
    }
    CurrentMap = MapWorld;
    LevelIndex = -1;
    RoomX = 3;
    RoomY = 3;
    PlayMusic(TrackWorld);
    ResetPlayer();
    LoadRoom();
    return 0;
}

int PauseMenu()
{
    EnterLoop(LoopPause);
    DrawPauseMenu();
    // A closed window is seen by the cursor loop's first frame.
    for (int s = 0; s <= PageScroll; s += 8) {
        SetScroll(1, 0, s);
        PauseFrame();
    }

    int cursor = EntrySpell;
    int a = 0;
    while (cursor < 8) {
        int b = PressedButtons();
        if (PauseFrame() == -1)
            return -1;
        if ((b & ButtonDown) && cursor < EntryEndgame)
            cursor++;
        else if ((b & ButtonUp) && cursor > EntryWing)
            cursor--;
        if (b & KeyShot) {
            if (cursor == EntryWing) {
                cursor = CursorWing;
                PlaySe(SoundFlash);
            } else if (cursor == EntryEndgame) {
                return SaveQuitPrompt() == -1 ? -1 : 0;
            }
        }
        if (b & (KeyJump | KeyMenu)) {
            cursor = CursorClosed;
            PlaySe(SoundMenu);
        }
        if (TestFlag(FlagItems, ItemSpellList) && cursor == EntrySpell) {
            int step = (b & ButtonRight) ? 1 : (b & ButtonLeft) ? -1 : 0;
            if (b > 0) {
                // Spell 0 is learned in every game; the bound only matters
                // for a save or state file that says otherwise.
                a = (a + step + 40) % 40;
                for (int n = 0; n < SpellCount && !TestSpellFlag(a); n++)
                    a = (a + step + 40) % 40;
                DrawBrowsedSpell(a);
            }
            SetSprite(CursorLeftSprite, CellArrowLeft, 8, 8 * cursor + 40);
            SetSprite(CursorSprite, CellCursor, 56, 8 * cursor + 40);
            SetSprite(SpellMarkSprite, CellSpellPointer, 36 + 8 * (a % 8), 100 + 8 * (a / 8));
        } else {
            for (int n = CursorLeftSprite; n <= SpellMarkSprite; n++)
                SetSprite(n, CellCursor, 8, 8 * cursor + 40);
        }
        if (ProcessMessage() == -1)
            return -1;
        FollowCamera();
    }
    HideAllSprites();

    for (int s = PageScroll; s >= 0; s -= 8) {
        SetScroll(1, 0, s);
        if (PauseFrame() == -1)
            return -1;
    }
    DrawStatusBar();

    if (cursor == CursorWing && TestFlag(FlagItems, ItemWing))
        return FlyHome();
    return 0;
}
