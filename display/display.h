// display.h -- the emulated tile display: four layers of 32 x 32 cells,
// 128 sprites, two scroll pairs, the display flags and two gauge lengths,
// the operations that write them, and the renderer that composes them
// into the back buffer once per frame.
#pragma once

// Cell word bits.
const int CellTileMask = 511;
const int CellTint = 512;
const int CellFront = 8192;     // sprites only: drawn above layers 3 and 1
const int CellMirrorX = 16384;
const int CellMirrorY = 32768;

const int CellBlank = 144;
const int CellDigit0 = 424;
const int CellLetterA = 434;
const int CellWindow = 6303;

// Sprite fields.
const int SpriteWord = 0;
const int SpriteX = 1;
const int SpriteY = 2;

extern int Layers[4][32][32];   // [layer][row][column]
extern int Sprites[128][3];     // cell word, screen x, screen y
extern int ScrollPairs[2][2];   // [pair][0 = x, 1 = y]
extern int DisplayFlags;
extern int HpGaugeLength;
extern int ExpGaugeLength;
extern int TileSheet[512];      // kit image handles; 0 = empty slot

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
void ClearLayers();
void ResetDisplay();
void BlankDisplay(int on);
void FlashScreen(int n);
void PutText(int x, int y, const char *text);
void DrawFrame(int x, int y, int width, int height);
void DrawLogo();
void ZeroDisplayMemory();       // start-up: every table to zero

void RenderDisplay();
void DrawLayer(int layer);
void DrawCell(int x, int y, int word);
