// SPDX-License-Identifier: MIT
// display.h -- the emulated tile display: four layers of 32 x 32 cells,
// 128 sprites, two scroll pairs, the display flags and two gauge lengths,
// the operations that write them, and the renderer that composes them
// into the back buffer once per frame.
#pragma once

#include "state/state.h"

// Cell word bits.
const int CellTileMask = 511;
const int CellTint = 512;
const int CellFront = 8192;     // sprites only: drawn above layers 3 and 1
const int CellMirrorX = 16384;
const int CellMirrorY = 32768;

const int TileCount = 464;      // tiles of the sheet; a higher tile number draws nothing

// Cell words that several subsystems use.
const int CellBlank = 144;       // clears cells, hides sprites, every character the font lacks
const int CellDigit0 = 424;      // + digit 0-9
const int CellLetterA = 434;     // + letter 0-25
const int CellLogo = 16;         // the title logo, 16-31: two rows of eight
const int CellFloor = 295;       // the world's floor and the menus' ground; a level's is CellFloor + 1 + LevelIndex
const int CellWindow = 6303;     // window ground (tile 159; bits 11 and 12 draw nothing different)
const int CellFrameTopLeft = 66;
const int CellFrameTop = 67;
const int CellFrameTopRight = 68;
const int CellFrameLeft = 69;
const int CellFrameRight = 70;
const int CellFrameBottomLeft = 71;
const int CellFrameBottom = 72;
const int CellFrameBottomRight = 73;

// DisplayFlags: the three bits the renderer reads, and the words written.
const int ShowPlayfield = 1;     // layers 2 and 0
const int ShowOverlay = 2;       // layers 3 and 1, and the gauge bars
const int ShowSprites = 4;
const int DisplayBlank = 0;      // a black screen
const int DisplayOverlayOnly = ShowOverlay;                      // the world and level announcements
const int DisplayLayersOnly = ShowPlayfield | ShowOverlay;       // the ending: no sprites
const int DisplayAll = ShowPlayfield | ShowOverlay | ShowSprites;
const int DisplayUnblanked = 775;   // shows what DisplayAll shows; BlankDisplay(off) and a room build write it
static_assert((DisplayUnblanked & DisplayAll) == DisplayAll);

// Sprite fields.
const int SpriteWord = 0;
const int SpriteX = 1;
const int SpriteY = 2;

const int SpriteCount = 128;    // a lower number lies in front

extern int Layers[4][32][32];   // [layer][row][column]
extern int Sprites[SpriteCount][3];   // cell word, screen x, screen y
extern int ScrollPairs[2][2];   // [pair][0 = x, 1 = y]
extern int DisplayFlags;
extern int HpGaugeLength;
extern int ExpGaugeLength;
extern int TileSheet[512];      // kit image handles; 0 = empty slot
extern const StateVar DisplayState[];

void FillCells(int layer, int x, int y, int width, int height, int word);
void PutCell(int layer, int x, int y, int word);
int ReadCell(int layer, int x, int y);
void FillRow(int x, int y, int width, int word);
void FillColumn(int x, int y, int height, int word);
void SetSprite(int n, int word, int x, int y);
void HideSprite(int n);
void HideAllSprites();
void SetScroll(int pair, int x, int y);
void SetDisplayFlags(int flags);
void SetGauges(int hpLength, int expLength);
// Scroll pair 0 becomes (scrollX, scrollY), the field's scroll at every
// call, pair 1 (0, 0); then every cell of the four layers is blank.
void ClearLayers(int scrollX, int scrollY);
void ResetDisplay(int scrollX, int scrollY);   // flags shown, then ClearLayers
void BlankDisplay(int on);
void PutText(int x, int y, const char *text);
void DrawFrame(int x, int y, int width, int height);
void DrawLogo();
void ZeroDisplayMemory();       // start-up: every table to zero

void RenderDisplay();
// With the player's reduce_flashing, blank frames show the picture before
// them under a slow dim. The frame step calls this once per frame, before
// the picture is composed or passed over; FlashDim is the dim now, 0-255.
void AdvanceFlashDim();
int FlashDim();
void DrawLayer(int layer);
void DrawCell(int x, int y, int word);
// The same picture drawn one kit call per cell, through DrawLayer and
// DrawCell: the reference that RenderDisplay is tested and measured against.
void RenderDisplayPerCell();

// Pictures that nobody sees are not composed: the frame step calls
// PassOverFrame() in place of RenderDisplay() for them. With
// KeepLastPicture set, it keeps what such a frame would have shown, and
// ComposeLastPicture() puts the last frame's picture into the back buffer
// (a screenshot at exit, a test that looks).
extern bool KeepLastPicture;
void PassOverFrame();
void ComposeLastPicture();
