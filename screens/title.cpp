// SPDX-License-Identifier: MIT
// title.cpp -- the title menu (START, CONTINUE, KEYCONFIG, EXIT), the
// key-configuration screen, and the clearing that every full-screen menu
// starts with.
//
// Both menus read PressedButtons, so a button counts only when all were
// released at the poll before: a held button never repeats and never
// carries over from the screen before.
#include "screens/screens.h"

#include "display/display.h"
#include "driver/driver.h"
#include "field/field.h"
#include "input/input.h"
#include "save/save.h"
#include "sound/sound.h"


static const int CellButtonNumber = 420;  // + bit number: bit 4 shows "0"; 419 for no single bit

enum TitleEntry { EntryStart, EntryContinue, EntryKeyConfig, EntryExit };

enum KeyRow { RowShot, RowJump, RowMagic, RowMenu, RowDefault, RowExit };

void PrepareMenuScreen()
{
    ResetDisplay(ScrollX, ScrollY);
    HideAllSprites();
    SetGauges(0, 0);
    // The ground turns red once the game has been finished.
    FillCells(0, 0, 0, 32, 32, CellFloor + CellTint * ClearedOnce);
    SetDisplayFlags(DisplayAll);
}

// Moves a menu cursor by the down and up bits of a press, without wrapping.
static int MoveCursor(int cursor, int pressed, int last)
{
    if ((pressed & ButtonDown) && cursor < last)
        return cursor + 1;
    if ((pressed & ButtonUp) && cursor > 0)
        return cursor - 1;
    return cursor;
}

int TitleMenu()
{
    EnterLoop(LoopTitle);
    HideAllSprites();
    PrepareMenuScreen();
    DrawFrame(9, 3, 10, 4);
    for (int i = 0; i < 16; i++)
        PutCell(1, 10 + i % 8, 4 + i / 8, CellLogo + i);
    if (WaitFrames(60) == -1)
        return -1;

    PutText(6, 9, "START");
    PutText(6, 11, "CONTINUE");
    PutText(6, 13, "KEYCONFIG");
    PutText(6, 15, "EXIT");
    bool saved = SavedMaxHp > 0;
    int cursor = EntryStart;
    if (saved) {
        for (int i = 0; i < 7; i++)
            PutCell(1, 22 - i, 11, (SavedProgressFlags[FlagGates] >> i) & 1 ? CellMarkSet : CellMarkClear);
        cursor = EntryContinue;
    }

    for (;;) {
        int b = PressedButtons();
        cursor = MoveCursor(cursor, b, EntryExit);
        if ((b & KeyShot) && (saved || cursor != EntryContinue))
            break;
        SetSprite(CursorSprite, CellTitleCursor, 40, 72 + 16 * cursor);
        if (WaitFrames(1) == -1)
            return -1;
    }

    PlaySe(SoundMenu);
    switch (cursor) {
    case EntryStart:
        return 0;
    case EntryContinue:
        ContinueSavedGame();
        return 0;
    case EntryKeyConfig:
        return KeyConfigScreen();
    default:
        QuitRequest++;
        return 0;
    }
}

static int *const ActionMasks[4] = {&KeyShot, &KeyJump, &KeyMagic, &KeyMenu};

// Waits for one press that assigns a button or restores the defaults.
// 0 then; 1 when EXIT was chosen; -1 when the program must end.
static int ChooseAssignment(int *cursor)
{
    for (;;) {
        int b = PressedButtons();
        *cursor = MoveCursor(*cursor, b, RowExit);
        int a = b & ~ButtonDirections;
        if (a > 15) {
            if (*cursor == RowDefault) {
                PlaySe(SoundMenu);
                for (int k = 0; k < 4; k++)
                    *ActionMasks[k] = DefaultActionMasks[k];
                return 0;
            }
            if (*cursor == RowExit) {
                PlaySe(SoundMenu);
                return 1;
            }
            // Two buttons at once name no button.
            if (IsActionMask(a)) {
                *ActionMasks[*cursor] = a;
                PlaySe(SoundMenu);
                return 0;
            }
        }
        SetSprite(CursorSprite, CellTitleCursor, 72, 32 + 16 * *cursor);
        if (WaitFrames(1) == -1)
            return -1;
    }
}

int KeyConfigScreen()
{
    EnterLoop(LoopKeyConfig);
    HideAllSprites();
    PrepareMenuScreen();
    PutText(10, 4, "SHOT");
    PutText(10, 6, "JUMP");
    PutText(10, 8, "MAGIC");
    PutText(10, 10, "MENU");
    PutText(10, 12, "DEFALUT");
    PutText(10, 14, "EXIT");
    int cursor = RowShot;

    for (;;) {
        for (int k = 0; k < 4; k++)
            PutCell(1, 16, 4 + 2 * k, CellButtonNumber + ButtonNumber(*ActionMasks[k]));
        if (PressedButtons() >= 1) {
            if (WaitFrames(1) == -1)
                return -1;
            continue;
        }
        int r = ChooseAssignment(&cursor);
        if (r != 0)
            return r;
        if (WaitFrames(1) == -1)
            return -1;
    }
}
