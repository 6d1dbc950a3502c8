// SPDX-License-Identifier: MIT
// gameover.cpp -- the three screens that end a game: the game over, the
// save-and-quit prompt (SAVEEND or QUIT; the title follows either way) and
// the ending with the state it leaves for a second playthrough.
#include "screens/screens.h"

#include "actors/actors.h"
#include "display/display.h"
#include "driver/driver.h"
#include "field/field.h"
#include "input/input.h"
#include "magic/magic.h"
#include "save/save.h"
#include "sound/sound.h"

#include <cstdio>
#include <cstring>

int GameOver()
{
    EnterLoop(LoopGameOver);
    PlayMusic(TrackGameOver);
    ActorHurt[0] = 0;
    ActorX[0] = 96;
    ActorY[0] = 64;
    ActorZ[0] = 0;
    ScrollX = ScrollY = 0;
    PrepareMenuScreen();
    if (WaitFrames(10) == -1)
        return -1;
    PlaySe(SoundFall);
    for (int i = 0; i < 16; i++) {   // the hero spins twice
        ActorDir[0] = i % 8;
        DrawActorSprites(0);
        if (WaitFrames(2) == -1)
            return -1;
    }
    HideAllSprites();
    BurstX = 108;
    BurstY = 76;
    BurstStep = 0;
    while (BurstStep < 8) {
        UpdateBurst();
        if (WaitFrames(3) == -1)
            return -1;
        BurstStep++;
    }
    PlaySe(SoundEnemyDies);
    PutText(10, 2, "GAMEOVER");
    if (WaitForButton() == -1)
        return -1;
    TotalExp += 500;
    SaveQuitPrompt();
    return 0;
}

int SaveQuitPrompt()
{
    EnterLoop(LoopPrompt);
    PrepareMenuScreen();
    DrawFrame(9, 9, 11, 5);
    PutText(11, 10, "SAVEEND");
    PutText(11, 12, "QUIT");
    int choice = 0;   // nothing chosen yet: the cursor stands between the lines
    bool scored = false;
    for (;;) {
        int b = PressedButtons();
        if (b & ButtonDown)
            choice = 1;
        if (b & ButtonUp)
            choice = -1;
        if (choice != 0 && (b & KeyShot)) {
            if (!scored)
                TotalExp += 100;
            scored = true;
            // A save that could not be written is said, and the choice is
            // the player's again: to try once more, or to quit unsaved.
            if (choice == 1 || WriteSave())
                break;
            PutText(8, 7, "CANNOT SAVE");
        }
        SetSprite(CursorSprite, CellCursor, 80, 88 + 8 * choice);
        if (WaitFrames(1) == -1)
            return -1;
    }
    QuitRequest += 1;
    return 0;
}

static void PutTwoDigits(int x, int y, int v)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d", v);
    PutText(x, y, text);
}

int RunEnding()
{
    EnterLoop(LoopEnding);
    ClearLayers(ScrollX, ScrollY);
    SetDisplayFlags(DisplayLayersOnly);
    SetGauges(0, 0);
    PutText(0, 0, "CONGRATULATIONS!");
    if (WaitFrames(60) == -1)
        return -1;
    PutText(0, 2, "PLAY TIME:");
    PutText(4, 3, "99[59[59");
    if (PlayHours < 100) {
        PutTwoDigits(4, 3, PlayHours);
        PutTwoDigits(7, 3, PlayMinutes);
        PutTwoDigits(10, 3, PlaySeconds);
    }
    if (WaitFrames(60) == -1)
        return -1;
    PutText(0, 5, "TOTAL EXP:");
    char exp[16];
    std::snprintf(exp, sizeof exp, "%08d", TotalExp);
    if (WaitFrames(60) == -1)
        return -1;
    PutText(4, 6, exp);
    PutText(0, 8, "THANX 4 YOUR PLAY");
    PutText(0, 10, "GAME IS OVER");
    if (WaitFrames(240) == -1)
        return -1;
    if (WaitForButton() == -1)
        return -1;
    // The next game: other starting values, and the menus in red.
    TotalExp = 0;
    PlayFrames = PlaySeconds = PlayMinutes = PlayHours = 0;
    PlayerMaxHp = 24;
    for (int i = 0; i < 4; i++)
        MagicPointsMax[i] = 8;
    std::memset(ProgressFlags, 0, sizeof ProgressFlags);
    ProgressFlags[FlagSpells] = 255;   // spells 0-7 learned
    ClearedOnce = 1;
    return SaveQuitPrompt() == -1 ? -1 : 0;
}
