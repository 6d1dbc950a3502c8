// SPDX-License-Identifier: MIT
// input.h -- the button word from keyboard and joypads, held and pressed.
// Bits: 0 down, 1 left, 2 right, 3 up, 4 and up the action buttons.
#pragma once

#include "state/state.h"

const int ButtonDown = 1;
const int ButtonLeft = 2;
const int ButtonRight = 4;
const int ButtonUp = 8;
const int ButtonDirections = 15;

extern int HeldWord;        // the word of the last poll
extern int PreviousWord;    // the word of the poll before
extern const StateVar InputState[];

void PollButtons();
int HeldButtons();
int PressedButtons();
int ButtonNumber(int mask);
