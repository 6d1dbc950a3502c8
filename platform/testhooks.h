// SPDX-License-Identifier: MIT
// testhooks.h -- the kit's seams for tests and for tools that run the game
// in-process: held buttons without a device, a window closed and opened
// again, a look at every frame, the mixer at a rate of their own. Nothing
// the player does reaches them; the frame step closes the window this way
// when --frames has run out.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

// Button bits added to the keyboard's (4096 is Escape for IsKeyDown).
void SetTestPadState(int word);
// A key (SDL scan code) held as if on the keyboard, mapped as the
// player's keys are.
void SetTestKeyHeld(int scancode, bool held);
void CloseWindowForTest();
void ReopenWindowForTest();                   // undoes a close, for in-process tests

// The window's pixels as the last present left them, 0xAARRGGBB row by
// row: for checks that look at what the player sees. False without a
// window, or where the renderer cannot read them back.
bool ReadWindowPixels(std::vector<uint32_t> &pixels, int *width, int *height);

// How often the window was shown its last picture again while the game
// stood still in the background (uncovered, resized): never a frame.
long long RepaintsWhileStill();

// Runs in every frame step, right after the display has been rendered.
extern std::function<void()> FrameHook;

// Like InitAudio(false), but mixing at `rate` frames per second, as a
// device of that rate would, so files are converted as they would be there.
void InitAudioAtRate(int rate);
