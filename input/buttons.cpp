// SPDX-License-Identifier: MIT
// buttons.cpp -- one word of button bits per poll, from the keyboard and
// four joypads (or a replay), with held and pressed-after-release reads.
#include "input/input.h"

#include "platform/platform.h"

int HeldWord;
int PreviousWord;

constexpr StateRange ButtonWords{0, 0x0FFFFFFF};

constinit const StateVar InputState[] = {
    StateRow("HeldWord", HeldWord, ButtonWords, 0, LifeRun),
    StateRow("PreviousWord", PreviousWord, ButtonWords, 0, LifeRun),
    {},
};

void PollButtons()
{
    int word = 0;
    int replay = ReadReplayWord(&word);
    if (replay < 0)
        return;   // the replay is over: the words stay, the window is closed
    if (replay == 0)
        word = GetPadState(PadKeyboard1) | GetPadState(PadJoypad2) |
               GetPadState(PadJoypad3) | GetPadState(PadJoypad4);
    PreviousWord = HeldWord;
    HeldWord = word;
    RecordButtonWord(word);
}

int HeldButtons() { return HeldWord; }

int PressedButtons() { return PreviousWord == 0 ? HeldWord : 0; }

int ButtonNumber(int mask)
{
    if (mask <= 0 || (mask & (mask - 1)) != 0)
        return -1;
    int n = 0;
    while (mask >>= 1)
        n++;
    return n;
}
