// SPDX-License-Identifier: MIT
// The renderer on a busy display: the direct path (BM_RenderDisplay), the
// same picture one kit draw per cell (BM_RenderDisplayPerCell), and the
// way a straightforward port would draw it, one SDL_RenderCopyEx per cell
// into SDL's software renderer (BM_RenderPerCell). And one whole frame
// step without its wait (BM_WaitFrames).
#include "bench/benchkit.h"
#include "display/display.h"
#include "driver/driver.h"
#include "platform/platform.h"
#include "sound/sound.h"

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <png.h>
#include <unistd.h>

#include <cstring>
#include <vector>

// Four full layers, layer 3 full, all 128 sprites, both scroll pairs moved.
static void FillBusyDisplay()
{
    for (int l = 0; l < 4; l++)
        for (int r = 0; r < 32; r++)
            for (int c = 0; c < 32; c++) {
                int tile = (l * 97 + r * 32 + c) % 464;
                if (tile == 144)
                    tile = 145;
                int bits = ((r + c) % 7 == 0 ? CellTint : 0) | ((r * c) % 5 == 0 ? CellMirrorX : 0) |
                           ((r + 2 * c) % 9 == 0 ? CellMirrorY : 0);
                Layers[l][r][c] = tile | bits;
            }
    for (int n = 0; n < 128; n++)
        SetSprite(n, (32 + n % 20) | (n % 3 == 0 ? CellFront : 0) | (n % 4 == 0 ? CellMirrorX : 0),
                  (n * 37) % 230 - 4, (n * 53) % 150 - 4);
    SetScroll(0, 13, 21);
    SetScroll(1, 3, 5);
    SetDisplayFlags(DisplayAll);
    SetGauges(40, 30);
}

static void BM_RenderDisplay(benchmark::State &state)
{
    if (!StartBenchKit()) {
        state.SkipWithError("no tile sheet; build the qddat target first");
        return;
    }
    FillBusyDisplay();
    for (auto _ : state) {
        RenderDisplay();
        benchmark::DoNotOptimize(BackBufferPixels()[777]);
    }
}
BENCHMARK(BM_RenderDisplay)->Unit(benchmark::kMicrosecond);

// The same frame through DrawLayer and DrawCell: one kit draw per cell.
static void BM_RenderDisplayPerCell(benchmark::State &state)
{
    if (!StartBenchKit()) {
        state.SkipWithError("no tile sheet; build the qddat target first");
        return;
    }
    FillBusyDisplay();
    for (auto _ : state) {
        RenderDisplayPerCell();
        benchmark::DoNotOptimize(BackBufferPixels()[777]);
    }
}
BENCHMARK(BM_RenderDisplayPerCell)->Unit(benchmark::kMicrosecond);

// The per-cell port: a texture of the sheet, one copy per visible cell.
static void BM_RenderPerCell(benchmark::State &state)
{
    std::vector<unsigned char> bytes;
    if (chdir(QW_BUILD_DIR) != 0 || !KitReadFile("qddat/qd_col.png", bytes)) {
        state.SkipWithError("no tile sheet; build the qddat target first");
        return;
    }
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png_image_begin_read_from_memory(&png, bytes.data(), bytes.size());
    png.format = PNG_FORMAT_BGRA;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(png));
    png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr);
    for (size_t i = 0; i < pixels.size(); i += 4)
        if (pixels[i] == 255 && pixels[i + 1] == 0 && pixels[i + 2] == 0)
            pixels[i + 3] = 0;

    SDL_Surface *target = SDL_CreateRGBSurfaceWithFormat(0, 224, 144, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer *r = SDL_CreateSoftwareRenderer(target);
    SDL_Surface *sheetSurface = SDL_CreateRGBSurfaceWithFormatFrom(
        pixels.data(), png.width, png.height, 32, png.width * 4, SDL_PIXELFORMAT_ARGB8888);
    SDL_Texture *sheet = SDL_CreateTextureFromSurface(r, sheetSurface);
    SDL_SetTextureBlendMode(sheet, SDL_BLENDMODE_BLEND);
    FillBusyDisplay();

    auto cell = [&](int x, int y, int word, int alpha) {
        int n = word & 511;
        if (n >= 464)
            return;
        SDL_Rect src{8 * (n % 16), 8 * (n / 16), 8, 8}, dst{x, y, 8, 8};
        int flip = (word & CellMirrorX ? SDL_FLIP_HORIZONTAL : 0) | (word & CellMirrorY ? SDL_FLIP_VERTICAL : 0);
        SDL_SetTextureColorMod(sheet, 255, word & CellTint ? 127 : 255, word & CellTint ? 127 : 255);
        SDL_SetTextureAlphaMod(sheet, alpha);
        SDL_RenderCopyEx(r, sheet, &src, &dst, 0, nullptr, (SDL_RendererFlip)flip);
    };
    auto layer = [&](int l, int alpha) {
        int sx = ScrollPairs[l & 1][0], sy = ScrollPairs[l & 1][1];
        for (int row = 0; row < 32; row++)
            for (int col = 0; col < 32; col++) {
                int x = ((col * 8 - sx) % 256 + 256) % 256, y = row * 8 - sy;
                if (x > 248) x -= 256;
                if (x > -8 && x < 224 && y > -8 && y < 144)
                    cell(x, y, Layers[l][row][col], alpha);
            }
    };
    for (auto _ : state) {
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
        layer(2, 255);
        layer(0, 255);
        for (int n = 127; n >= 0; n--)
            if (!(Sprites[n][0] & CellFront))
                cell(Sprites[n][1], Sprites[n][2], Sprites[n][0], 255);
        layer(3, 128);
        layer(1, 255);
        for (int n = 127; n >= 0; n--)
            if (Sprites[n][0] & CellFront)
                cell(Sprites[n][1], Sprites[n][2], Sprites[n][0], 255);
        SDL_RenderPresent(r);
        benchmark::DoNotOptimize(((uint32_t *)target->pixels)[777]);
    }
    SDL_DestroyTexture(sheet);
    SDL_FreeSurface(sheetSurface);
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(target);
}
BENCHMARK(BM_RenderPerCell)->Unit(benchmark::kMicrosecond);

// One game frame's work in WaitFrames apart from the wait for the
// deadline: the composition (as for a presented frame), the sound tick,
// the present's bookkeeping, the message pump and the poll of the buttons.
static void BM_WaitFrames(benchmark::State &state)
{
    if (!StartBenchKit()) {
        state.SkipWithError("no tile sheet; build the qddat target first");
        return;
    }
    LoadSounds();
    PlayMusic(TrackWorld);
    FillBusyDisplay();
    ComposeEveryFrame = true;
    for (auto _ : state)
        benchmark::DoNotOptimize(WaitFrames(1));
    ComposeEveryFrame = false;
}
BENCHMARK(BM_WaitFrames)->Unit(benchmark::kMicrosecond);
