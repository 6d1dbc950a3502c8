// SPDX-License-Identifier: MIT
// kit.cpp -- the window and what it shows, the message pump, and the
// keyboard and joypads. The pacing of the presents is pacing.cpp's, the
// replays' reader and recorder replay.cpp's.
#include "platform/platform.h"
#include "platform/testhooks.h"

#include <SDL.h>

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#if defined(__linux__)
#include <unistd.h>
#endif
#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#endif
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

PlatformOptions Platform;
std::function<void()> FrameHook;

static int ScreenW = 224, ScreenH = 144;
static std::string WindowTitle = "Quarrowind for Windows";
static bool Started = false;
static bool Closed = false;
static bool HadFocus = false, Focused = false, Minimized = false;
static SDL_Window *Window = nullptr;
static SDL_Renderer *Renderer = nullptr;
static SDL_Texture *Texture = nullptr;
static SDL_Texture *Scaled = nullptr;    // the picture at the window's scale, for our scaler
static int ScaledScale = 0;
static bool SoftwareRenderer = false;    // SDL's own software renderer draws the window
static int ShownW = 0, ShownH = 0, ShownScale = 0;   // the last present's window and scale
static bool ShownOurs = false;
// The window surface as the last presents left it: black borders, and
// the picture at a scale. A change of the window's size makes it anew.
static SDL_Surface *BorderedSurface = nullptr;
static int BorderedW = 0, BorderedH = 0;
static SDL_Surface *KeptSurface = nullptr;
static int KeptW = 0, KeptH = 0, KeptScale = 0;
static long long PresentCalls = 0;
static std::string RendererName = "none";

static int TestPadWord = 0;
static int WindowScale = 1;              // the multiple the window has, when not full screen

int SetLogFile(int) { return 0; }
int SetScreenMode(int width, int height, int, int)
{
    ScreenW = width;
    ScreenH = height;
    return 0;
}
int SetWindowTitle(const char *text)
{
    WindowTitle = text ? text : "";
    if (Window)
        SDL_SetWindowTitle(Window, WindowTitle.c_str());
    return 0;
}
int SetVerticalSyncWait(int) { return 0; }
int ChangeWindowMode(int) { return 0; }

// --- keyboard and joypads -----------------------------------------------

// PC scan codes (as DirectInput numbers them) of the keys the game knows.
static SDL_Scancode ScanToSdl(int code)
{
    switch (code) {
    case 1: return SDL_SCANCODE_ESCAPE;
    case 16: return SDL_SCANCODE_Q;
    case 17: return SDL_SCANCODE_W;
    case 30: return SDL_SCANCODE_A;
    case 31: return SDL_SCANCODE_S;
    case 32: return SDL_SCANCODE_D;
    case 44: return SDL_SCANCODE_Z;
    case 45: return SDL_SCANCODE_X;
    case 46: return SDL_SCANCODE_C;
    case 57: return SDL_SCANCODE_SPACE;
    case 72: return SDL_SCANCODE_KP_8;
    case 75: return SDL_SCANCODE_KP_4;
    case 77: return SDL_SCANCODE_KP_6;
    case 80: return SDL_SCANCODE_KP_2;
    case 200: return SDL_SCANCODE_UP;
    case 203: return SDL_SCANCODE_LEFT;
    case 205: return SDL_SCANCODE_RIGHT;
    case 208: return SDL_SCANCODE_DOWN;
    default: return SDL_SCANCODE_UNKNOWN;
    }
}

static bool TestKeys[SDL_NUM_SCANCODES];

static bool Held(SDL_Scancode s)
{
    if (s <= SDL_SCANCODE_UNKNOWN || s >= SDL_NUM_SCANCODES)
        return false;
    if (TestKeys[s])
        return true;
    if (!Window)
        return false;
    const Uint8 *keys = SDL_GetKeyboardState(nullptr);
    return keys && keys[s];
}

static bool KeyHeld(int code) { return Held(ScanToSdl(code)); }

// The keys of the button word. A settings file may give each role another
// key; the key named leaves whatever other role it had.
const int DefaultKeys[KeyRoles] = {
    SDL_SCANCODE_UP, SDL_SCANCODE_DOWN, SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT,
    SDL_SCANCODE_Z,  SDL_SCANCODE_X,    SDL_SCANCODE_C,    SDL_SCANCODE_A,
};
static const int RoleBits[KeyRoles] = {8, 1, 2, 4, 16, 32, 64, 128};
static const struct { SDL_Scancode key; int bit; } OtherKeys[] = {
    {SDL_SCANCODE_KP_2, 1}, {SDL_SCANCODE_KP_4, 2}, {SDL_SCANCODE_KP_6, 4}, {SDL_SCANCODE_KP_8, 8},
    {SDL_SCANCODE_S, 256},  {SDL_SCANCODE_D, 512},  {SDL_SCANCODE_Q, 1024}, {SDL_SCANCODE_W, 2048},
    {SDL_SCANCODE_ESCAPE, 4096}, {SDL_SCANCODE_SPACE, 8192},
};

static bool NamedForARole(int key)
{
    for (int r = 0; r < KeyRoles; r++)
        if (Platform.keys[r] == key)
            return true;
    return false;
}

static int KeyboardWord()
{
    int word = 0;
    for (int r = 0; r < KeyRoles; r++) {
        int key = Platform.keys[r] ? Platform.keys[r] : NamedForARole(DefaultKeys[r]) ? 0 : DefaultKeys[r];
        if (Held((SDL_Scancode)key))
            word |= RoleBits[r];
    }
    for (auto &k : OtherKeys)
        if (!NamedForARole(k.key) && Held(k.key))
            word |= k.bit;
    return word;
}

int GetPadState(int source)
{
    if (Replaying())
        return source == PadKeyboard1 ? ReplayedWord() : 0;
    int word = 0;
    if (source == PadKeyboard1)
        word = TestPadWord | KeyboardWord();
    if (source >= 0 && source < 4)
        word |= JoypadWord(source);
    return word;
}

int IsKeyDown(int scanCode)
{
    if (Replaying())
        return scanCode == 1 ? ReplayedEscape() : 0;
    if (scanCode == 1 && (TestPadWord & 4096))
        return 1;
    return KeyHeld(scanCode) ? 1 : 0;
}

int IsWindowClosed() { return Closed ? 1 : 0; }

void CloseWindowAtReplayEnd() { Closed = true; }

void SetTestPadState(int word) { TestPadWord = word; }
void SetTestKeyHeld(int scancode, bool held)
{
    if (scancode > 0 && scancode < SDL_NUM_SCANCODES)
        TestKeys[scancode] = held;
}
void CloseWindowForTest() { Closed = true; }
void ReopenWindowForTest() { Closed = false; }

// --- window --------------------------------------------------------------

// An OpenGL renderer over a software rasteriser (Mesa's llvmpipe and its
// kin, as on a machine without a graphics card or under a virtual display).
static bool EmulatedGl(const char *driver)
{
    if (std::strncmp(driver, "opengl", 6) != 0)
        return false;
    typedef const unsigned char *(*GetString)(unsigned);
    GetString get = (GetString)SDL_GL_GetProcAddress("glGetString");
    const unsigned char *name = get ? get(0x1F01 /* GL_RENDERER */) : nullptr;
    if (!name)
        return false;
    std::string n = (const char *)name;
    for (char &c : n)
        c = (char)std::tolower((unsigned char)c);
    return n.find("llvmpipe") != std::string::npos || n.find("softpipe") != std::string::npos ||
           n.find("software") != std::string::npos || n.find("swrast") != std::string::npos;
}

// Where OpenGL could only be emulated, told without making a context:
// Mesa needs a render node for any graphics card, NVIDIA's driver its
// control device, and LIBGL_ALWAYS_SOFTWARE asks for the emulation. A GL
// context would load a whole compiler (libLLVM) and its threads only to be
// thrown away. Where this cannot tell, the renderer that SDL makes is
// asked after all (EmulatedGl).
static bool GlSurelyEmulated()
{
#if defined(__linux__)
    const char *software = SDL_getenv("LIBGL_ALWAYS_SOFTWARE");
    if (software && *software && std::strcmp(software, "0") != 0)
        return true;
    for (int n = 128; n < 136; n++) {
        char node[40];
        std::snprintf(node, sizeof node, "/dev/dri/renderD%d", n);
        if (access(node, F_OK) == 0)
            return false;
    }
    return access("/dev/nvidiactl", F_OK) != 0;
#else
    return false;
#endif
}

// The textures' pixel format: the window's own where it lays its pixels
// out as the back buffer does (0xAARRGGBB or 0xXXRRGGBB), so that SDL
// copies and does not convert them.
static Uint32 PictureFormat()
{
    Uint32 format = SDL_GetWindowPixelFormat(Window);
    return format == SDL_PIXELFORMAT_RGB888 ? format : (Uint32)SDL_PIXELFORMAT_ARGB8888;
}

static SDL_Texture *MakePictureTexture(int width, int height)
{
    SDL_Texture *t = SDL_CreateTexture(Renderer, PictureFormat(), SDL_TEXTUREACCESS_STREAMING, width, height);
    if (t)
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);   // the picture is opaque: copied, not mixed
    return t;
}

// Whether the window's display refreshes 59-61 times a second, as far as
// the system says.
static bool DisplayAt60Hz()
{
    SDL_DisplayMode mode;
    int display = SDL_GetWindowDisplayIndex(Window);
    return display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate >= 59 &&
           mode.refresh_rate <= 61;
}

// The usable area (without task bars and docks) of the display the
// pointer is on, where the player is looking; the first display's when
// the system does not say.
static SDL_Rect UsableArea()
{
    int x = 0, y = 0, display = 0;
    SDL_GetGlobalMouseState(&x, &y);
    SDL_Point pointer{x, y};
    for (int d = 0; d < SDL_GetNumVideoDisplays(); d++) {
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(d, &bounds) == 0 && SDL_PointInRect(&pointer, &bounds))
            display = d;
    }
    SDL_Rect usable{0, 0, BackWidth, BackHeight};
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0 && SDL_GetDisplayBounds(display, &usable) != 0)
        usable = {0, 0, BackWidth, BackHeight};
    return usable;
}

void SayStartFailure(const char *format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::fprintf(stderr, "quarrowind: %s\n", text);
#if defined(_WIN32)
    // Started from Explorer the program has no console, and the line alone
    // would reach nobody. Started from a prompt, or with its output caught
    // by a script, the line is read there, and a box would only wait for a
    // click that no script gives.
    if (Platform.headless)
        return;
    if (const char *seam = std::getenv("QW_MESSAGE_BOX_FILE")) {
        if (FILE *f = OpenFileUtf8(seam, "ab")) {
            std::fprintf(f, "%s\n", text);
            std::fclose(f);
        }
        return;
    }
    // A program of the windows subsystem started with handles of its
    // caller's (CreateProcess with STARTF_USESTDHANDLES) may have no C
    // stream descriptor for them, but has the handle itself.
    int fd = _fileno(stderr);
    if (fd >= 0 && _get_osfhandle(fd) >= 0)
        return;
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    if (err && err != INVALID_HANDLE_VALUE && GetFileType(err) != FILE_TYPE_UNKNOWN)
        return;
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Quarrowind for Windows", text, nullptr);
#endif
}

static Uint32 SdlSystems = 0;   // what InitKit started of SDL

// With no display SDL falls back to a driver that draws nowhere, and the
// game would run unseen until killed. Those drivers count only when
// SDL_VIDEODRIVER asks for them, as tests and tools do.
static bool OnADisplay()
{
    const char *driver = SDL_GetCurrentVideoDriver();
    if (!driver || (SDL_strcasecmp(driver, "offscreen") != 0 && SDL_strcasecmp(driver, "dummy") != 0))
        return true;
    const char *asked = SDL_getenv("SDL_VIDEODRIVER");
    return asked && SDL_strcasestr(asked, driver) != nullptr;
}

#if defined(__EMSCRIPTEN__)
// In the browser the page scales the canvas by whole multiples (web/page.js),
// cheaper than our scaler; were it resizable, SDL would size it to the page.
// SDL's software renderer puts the small picture into the canvas as it is:
// WebGL would cost more for it, and is often emulated in software itself.
static const Uint32 WindowFlags = 0;
static const bool TryAccelerated = false;
#else
static const Uint32 WindowFlags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
static const bool TryAccelerated = true;
#endif

int InitKit()
{
    if (Started)
        return 0;
    Closed = false;
    if (!OpenReplays())
        return -1;
    if (Platform.headless) {
        SdlSystems = SDL_INIT_TIMER;
        if (SDL_Init(SdlSystems) != 0)
            return -1;
        Started = true;
        StartPacing(false);
        InitAudio(false);
        return 0;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "0");
#if defined(__EMSCRIPTEN__)
    // The pacing hands the page back to the browser once for every present
    // (pacing.cpp); SDL's own extra yield after each would cost a timer's
    // 4 ms of every frame.
    SDL_SetHint(SDL_HINT_EMSCRIPTEN_ASYNCIFY, "0");
#endif
    SdlSystems = SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_GAMECONTROLLER;
    if (SDL_Init(SdlSystems) != 0) {
        SayStartFailure("cannot start SDL: %s", SDL_GetError());
        return -1;
    }
    if (!OnADisplay()) {
        std::fprintf(stderr, "quarrowind: no display to open the window on (neither DISPLAY nor "
                             "WAYLAND_DISPLAY is set); --headless plays without one\n");
        SDL_QuitSubSystem(SdlSystems);
        return -1;
    }
    SDL_Rect usable = UsableArea();
    int scale = Platform.scale == 0 ? AutoScale(usable.w, usable.h) : std::clamp(Platform.scale, 1, 16);
    WindowScale = scale;
    Window = SDL_CreateWindow(WindowTitle.c_str(), usable.x + (usable.w - ScreenW * scale) / 2,
                              usable.y + (usable.h - ScreenH * scale) / 2, ScreenW * scale, ScreenH * scale,
                              WindowFlags | (Platform.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
    if (!Window) {
        SayStartFailure("cannot open the window: %s", SDL_GetError());
        SDL_Quit();
        return -1;
    }
    SDL_SetWindowMinimumSize(Window, ScreenW, ScreenH);
    // Without a graphics card the "accelerated" renderer is OpenGL drawn by
    // a software rasteriser, and SDL would show even its software
    // renderer's picture through that. SDL's software renderer drawing
    // straight into the window's own framebuffer costs a fraction of
    // either (the README's table). A renderer named in SDL_RENDER_DRIVER
    // is taken as it is.
    bool named = SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr;
    SDL_RendererInfo info;
    if (TryAccelerated && (named || !GlSurelyEmulated()))
        Renderer = SDL_CreateRenderer(Window, -1, SDL_RENDERER_ACCELERATED);
    if (Renderer && !named && SDL_GetRendererInfo(Renderer, &info) == 0 && EmulatedGl(info.name)) {
        SDL_DestroyRenderer(Renderer);
        Renderer = nullptr;
    }
    if (!Renderer) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        Renderer = SDL_CreateRenderer(Window, -1, SDL_RENDERER_SOFTWARE);
    }
    bool gpu = false;
    if (Renderer && SDL_GetRendererInfo(Renderer, &info) == 0) {
        RendererName = std::string("SDL's ") + info.name + " renderer";
        SoftwareRenderer = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
        if (!SoftwareRenderer && EmulatedGl(info.name))
            RendererName += " (emulated in software)";
        gpu = !SoftwareRenderer && !EmulatedGl(info.name);
    }
    bool vsync = Platform.vsync == 1 ? Renderer && !SoftwareRenderer : Platform.vsync == 0 && gpu && DisplayAt60Hz();
    vsync = vsync && SDL_RenderSetVSync(Renderer, 1) == 0;
    if (Renderer)
        Texture = MakePictureTexture(BackWidth, BackHeight);
    if (!Renderer || !Texture) {
        SayStartFailure("cannot draw into the window: %s", SDL_GetError());
        SDL_DestroyWindow(Window);
        SDL_Quit();
        return -1;
    }
    StartJoypads();
    Started = true;
    InitAudio(true);
    StartPacing(vsync);   // the beat starts with the first present, after the sounds are loaded
    return 0;
}

int EndKit()
{
    bool recorded = CloseReplays();
    if (!Started)
        return recorded ? 0 : -1;
    if (Platform.frameStats)
        PrintFrameStats(stdout);
    EndPacing();
    EndAudio();
    EndJoypads();
    if (Scaled) SDL_DestroyTexture(Scaled);
    Scaled = nullptr;
    ScaledScale = 0;
    if (Texture) SDL_DestroyTexture(Texture);
    if (Renderer) SDL_DestroyRenderer(Renderer);
    if (Window) SDL_DestroyWindow(Window);
    Texture = nullptr;
    Renderer = nullptr;
    Window = nullptr;
    BorderedSurface = KeptSurface = nullptr;
    // What InitKit started, and not SDL_Quit: that would stop the sound
    // driver too, which stays up where no device opened (audio.cpp).
    SDL_QuitSubSystem(SdlSystems);
    SDL_ClearHints();
    Started = false;
    return recorded ? 0 : -1;
}

static void ToggleFullscreen()
{
    bool full = SDL_GetWindowFlags(Window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (SDL_SetWindowFullscreen(Window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
        return;
    // Back in a window, the multiple it had, whatever the system restores.
    if (full)
        SDL_SetWindowSize(Window, BackWidth * WindowScale, BackHeight * WindowScale);
    RememberSetting("fullscreen", full ? "off" : "on");
}

// A window the player resizes snaps to the nearest whole multiple of the
// picture, once the resizing has stopped for a moment (snapping under the
// pointer would fight the window manager), and the multiple is remembered.
static const Uint32 SnapDelay = 250;   // ms after the last change of size
static Uint32 ResizedAt = 0;
static bool Resized = false;
static int SnappedFromW = 0, SnappedFromH = 0;

int SnapScale(int width, int height, int usableWidth, int usableHeight)
{
    int k = std::min((width + BackWidth / 2) / BackWidth, (height + BackHeight / 2) / BackHeight);
    int most = std::min(usableWidth / BackWidth, usableHeight / BackHeight);
    return std::clamp(std::min(k, most), 1, 16);
}

static void SnapWindow()
{
    Resized = false;
    if (SDL_GetWindowFlags(Window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED))
        return;
    int w = 0, h = 0;
    SDL_GetWindowSize(Window, &w, &h);
    SDL_Rect usable{0, 0, BackWidth, BackHeight};
    int display = SDL_GetWindowDisplayIndex(Window);
    if (display < 0 || SDL_GetDisplayUsableBounds(display, &usable) != 0)
        usable = {0, 0, w, h};
    int k = SnapScale(w, h, usable.w, usable.h);
    if ((w != BackWidth * k || h != BackHeight * k) && (w != SnappedFromW || h != SnappedFromH)) {
        // A window manager that keeps its own size is left to it.
        SnappedFromW = w;
        SnappedFromH = h;
        SDL_SetWindowSize(Window, BackWidth * k, BackHeight * k);
    }
    if (k != WindowScale) {
        WindowScale = k;
        RememberSetting("scale", std::to_string(k).c_str());
    }
}

// Whole multiples of the picture, into the pixels of a texture or the
// window's surface: each row is widened once, into a buffer that stays in
// the cache, and then written out scale times. Those writes go past the
// cache where they can: the picture is not read here again, and at full
// screen it is larger than the cache would hold.
static void PutRow(uint32_t *out, const uint32_t *row, int width)
{
#if defined(__SSE2__)
    int x = 0;
    for (; x < width && ((uintptr_t)(out + x) & 15); x++)
        out[x] = row[x];
    for (; x + 4 <= width; x += 4)
        _mm_stream_si128((__m128i *)(out + x), _mm_loadu_si128((const __m128i *)(row + x)));
    for (; x < width; x++)
        out[x] = row[x];
#else
    std::memcpy(out, row, (size_t)width * 4);
#endif
}

// `kept`: the pixels at `out` still hold what the last call wrote there,
// which was `Written`; only the rows that changed since are written again.
static uint32_t Written[BackWidth * BackHeight];

static void ScalePicture(uint32_t *out, int pitch, int scale, bool kept)
{
    static std::vector<uint32_t> Wide;   // grows only when the scale does
    const uint32_t *src = BackBufferPixels();
    const int width = BackWidth * scale;
    if (Wide.size() < (size_t)width)
        Wide.resize((size_t)width);
    for (int y = 0; y < BackHeight; y++, src += BackWidth) {
        uint32_t *was = Written + y * BackWidth;
        if (kept && std::memcmp(was, src, BackWidth * 4) == 0)
            continue;
        std::memcpy(was, src, BackWidth * 4);
        uint32_t *d = Wide.data();
        for (int x = 0; x < BackWidth; x++)
            for (int k = 0; k < scale; k++)
                *d++ = src[x];
        for (int k = 0; k < scale; k++)
            PutRow((uint32_t *)((char *)out + ((size_t)y * scale + k) * pitch), Wide.data(), width);
    }
#if defined(__SSE2__)
    _mm_sfence();   // the streamed writes are seen before the picture is shown
#endif
}

// Which way the picture goes to the window at this scale: SDL's own
// stretch of the 224 x 144 texture, or our scaler. The cheaper one, by the
// measurements in the README, unless --scaler chose: ours where SDL's
// software renderer would stretch, SDL's wherever a GPU (or a GL emulating
// one) does it.
static bool OurScaler(int scale)
{
    if (scale <= 1 || Platform.scaler == 1)
        return false;
    if (Platform.scaler == 2)
        return true;
    return SoftwareRenderer;
}

// SDL's software renderer draws into the window's own surface: there our
// scaler writes the picture itself, once, where through a texture it would
// be written and then copied again.
static SDL_Surface *WindowSurface(int width, int height)
{
    if (!SoftwareRenderer || Platform.scaler == 1)
        return nullptr;
    SDL_Surface *s = SDL_GetWindowSurface(Window);
    if (!s || s->w != width || s->h != height || SDL_MUSTLOCK(s) ||
        (s->format->format != SDL_PIXELFORMAT_RGB888 && s->format->format != SDL_PIXELFORMAT_ARGB8888))
        return nullptr;
    return s;
}

static void CopyPicture(const SDL_Rect &dst, int scale, int width, int height)
{
    if (SDL_Surface *s = WindowSurface(width, height)) {
        // The surface keeps the picture: what did not change since it was
        // written at this size and place is left as it is.
        bool kept = s == KeptSurface && width == KeptW && height == KeptH && scale == KeptScale;
        KeptSurface = s;
        KeptW = width;
        KeptH = height;
        KeptScale = scale;
        ScalePicture((uint32_t *)((char *)s->pixels + (size_t)dst.y * s->pitch + (size_t)dst.x * 4), s->pitch, scale,
                     kept);
        return;
    }
    if (!OurScaler(scale)) {
        SDL_UpdateTexture(Texture, nullptr, BackBufferPixels(), BackWidth * 4);
        SDL_RenderCopy(Renderer, Texture, nullptr, &dst);
        return;
    }
    if (!Scaled || ScaledScale != scale) {
        if (Scaled)
            SDL_DestroyTexture(Scaled);
        Scaled = MakePictureTexture(dst.w, dst.h);
        ScaledScale = scale;
    }
    void *pixels = nullptr;
    int pitch = 0;
    if (!Scaled || SDL_LockTexture(Scaled, nullptr, &pixels, &pitch) != 0) {
        SDL_UpdateTexture(Texture, nullptr, BackBufferPixels(), BackWidth * 4);
        SDL_RenderCopy(Renderer, Texture, nullptr, &dst);
        return;
    }
    ScalePicture((uint32_t *)pixels, pitch, scale, false);   // a locked texture's pixels may be new
    SDL_UnlockTexture(Scaled);
    SDL_RenderCopy(Renderer, Scaled, nullptr, &dst);
}

long long PresentedFrames() { return PresentCalls; }

ShownPicture LastShown()
{
    return {Window != nullptr, PresentCalls, RendererName.c_str(), ShownW, ShownH, ShownScale, ShownOurs};
}

// The picture in the back buffer to the window, scaled and centred.
static void ShowPicture()
{
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(Renderer, &ow, &oh);
    int scale = std::min(ow / BackWidth, oh / BackHeight);
    if (scale < 1)
        scale = 1;
    SDL_Rect dst{(ow - BackWidth * scale) / 2, (oh - BackHeight * scale) / 2, BackWidth * scale,
                 BackHeight * scale};
    // Black only around the picture: at full screen a whole clear would be
    // most of the work of a software present. SDL's software renderer
    // fills an empty box as one pixel wide, so those are left out; and the
    // window's own surface keeps what it was given, so it gets its borders
    // once for each size.
    SDL_Rect borders[4] = {{0, 0, ow, dst.y}, {0, dst.y + dst.h, ow, oh - dst.y - dst.h},
                           {0, dst.y, dst.x, dst.h}, {dst.x + dst.w, dst.y, ow - dst.x - dst.w, dst.h}};
    int boxes = 0;
    for (const SDL_Rect &b : borders)
        if (b.w > 0 && b.h > 0)
            borders[boxes++] = b;
    SDL_Surface *surface = WindowSurface(ow, oh);
    if (boxes > 0 && (!surface || surface != BorderedSurface || ow != BorderedW || oh != BorderedH)) {
        SDL_SetRenderDrawColor(Renderer, 0, 0, 0, 255);
        SDL_RenderFillRects(Renderer, borders, boxes);
    }
    BorderedSurface = surface;
    BorderedW = ow;
    BorderedH = oh;
    CopyPicture(dst, scale, ow, oh);
    ShownW = ow;
    ShownH = oh;
    ShownScale = scale;
    ShownOurs = OurScaler(scale);
    SDL_RenderPresent(Renderer);
}

int PresentFrame()
{
    PresentCalls++;
    if (!Window)
        return 0;
    WaitToPresent();
    ShowPicture();
    if (!PresentShown())
        SDL_RenderSetVSync(Renderer, 0);   // the clock paces from here on
    return 0;
}

// While the game stands still the window may be uncovered or resized: the
// last picture is shown again, whole, at once. It is no frame: nothing is
// composed, counted or paced, and the game's state stays as it was.
static long long Repaints = 0;

static void ShowAgain()
{
    if (!Window)
        return;
    BorderedSurface = KeptSurface = nullptr;   // whatever covered it may have reached the surface too
    ShowPicture();
    Repaints++;
}

long long RepaintsWhileStill() { return Repaints; }

bool ReadWindowPixels(std::vector<uint32_t> &pixels, int *width, int *height)
{
    if (!Window || SDL_GetRendererOutputSize(Renderer, width, height) != 0)
        return false;
    pixels.assign((size_t)*width * *height, 0);
    return SDL_RenderReadPixels(Renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), *width * 4) == 0;
}

static void HandleEvent(const SDL_Event &e)
{
    switch (e.type) {
    case SDL_QUIT:
        Closed = true;
        break;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: Closed = true; break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: Focused = HadFocus = true; break;
        case SDL_WINDOWEVENT_FOCUS_LOST: Focused = false; break;
        case SDL_WINDOWEVENT_MINIMIZED: Minimized = true; break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_MAXIMIZED: Minimized = false; break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            BorderedSurface = KeptSurface = nullptr;   // the window's surface is made anew
            Resized = true;
            ResizedAt = SDL_GetTicks();
            break;
        }
        break;
    case SDL_KEYDOWN:
        if (!e.key.repeat && (e.key.keysym.sym == SDLK_F11 ||
                              (e.key.keysym.sym == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT))))
            ToggleFullscreen();
        break;
    // Every pad comes as a joystick first, known layout or not.
    case SDL_JOYDEVICEADDED: OpenJoypads(); break;
    case SDL_JOYDEVICEREMOVED: CloseJoypad(e.jdevice.which); break;
    }
}

// Waits up to `ms` for an event. In the browser the events come only while
// the page has its main thread back, which SDL's wait, with its yields
// turned off (InitKit), would not give.
static bool WaitForEvent(SDL_Event *e, int ms)
{
#if defined(__EMSCRIPTEN__)
    if (SDL_PollEvent(e))
        return true;
    emscripten_sleep((unsigned)ms);
    return SDL_PollEvent(e);
#else
    return SDL_WaitEventTimeout(e, ms);
#endif
}

int ProcessMessage()
{
    if (Closed)
        return -1;
    if (!Window)
        return 0;
    SDL_Event e;
    while (SDL_PollEvent(&e))
        HandleEvent(e);
    if (Resized && SDL_GetTicks() - ResizedAt >= SnapDelay)
        SnapWindow();
    // In the background the game stands still until it is active again;
    // what uncovers or resizes the window meanwhile gets the picture back.
    if (!Closed && (Minimized || (HadFocus && !Focused))) {
        while (!Closed && (Minimized || (HadFocus && !Focused)))
            if (WaitForEvent(&e, 100)) {
                HandleEvent(e);
                if (e.type == SDL_WINDOWEVENT && !Minimized &&
                    (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED))
                    ShowAgain();
            }
        RestartPacing();
    }
    return Closed ? -1 : 0;
}
