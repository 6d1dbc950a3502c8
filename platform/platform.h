// SPDX-License-Identifier: MIT
// platform.h -- the kit layer: window, back buffer, images, input devices,
// file access (data folder or keyed archive) and sound, over SDL2, libpng
// and libvorbis. Operation names follow the kit the game was written for;
// each comment says what the game relies on.
//
// Everything here may be used by the game's subsystems; nothing else of
// the platform is visible to them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// Run options: set once by the driver's command line before InitKit.

// The keyboard keys a settings file may move: the directions, and the
// buttons that SHOT, JUMP, MAGIC and MENU have until the game's own key
// configuration gives them others.
enum KeyRole { KeyUp, KeyDown, KeyLeft, KeyRight, KeyButton1, KeyButton2, KeyButton3, KeyButton4, KeyRoles };
extern const int DefaultKeys[KeyRoles];   // SDL scan codes: arrows, Z, X, C, A

struct PlatformOptions {
    bool headless = false;       // no window, no audio device, no waiting
    int scale = 0;               // window opens at scale x 224 by scale x 144; 0 fits it to the display
    long long frameLimit = 0;    // > 0: the N-th frame's ProcessMessage reports closed
    std::string playFile;        // replay: button words come from this file
    std::string recordFile;      // record every poll's button word here
    bool frameStats = false;     // EndKit prints the presents' timing (PrintFrameStats)
    bool fullscreen = false;     // open full screen (F11 toggles)
    int scaler = 0;              // scaling to the window: 0 the cheaper way, 1 SDL's, 2 ours
    int vsync = 0;               // the display's vertical blank: 0 where real and 60 Hz, 1 try any, 2 never
    int musicVolume = 100;       // 0-100 % of the game's own loudness of the music
    int effectsVolume = 100;     // and of the sound effects
    bool reduceFlashing = false; // the display's flashes become a slow dim of the picture
    int keys[KeyRoles] = {};     // SDL scan codes; 0: the key the game always had
    // Tools that play the game themselves: every poll takes its word from
    // this function, as from a replay; a negative word ends the run as a
    // used-up replay does.
    int (*pollSource)() = nullptr;
};

extern PlatformOptions Platform;

// ---------------------------------------------------------------------------
// The process, before anything else: main hands its arguments here. On
// Windows they are read again as UTF-8 from the wide command line, output
// goes to the console the program was started from (it has none of its
// own), and a start without options, as a double-click gives, whose working
// folder lacks `dataFolder` (or its archive) works in the program's own
// folder. Elsewhere it changes nothing.
void StartProcess(int *argc, char ***argv, const char *dataFolder);

// Opens a file by its UTF-8 name (through the wide-character calls on
// Windows); like fopen otherwise.
FILE *OpenFileUtf8(const char *name, const char *mode);

// ---------------------------------------------------------------------------
// The installed program (home.cpp): with its data in <bin>/../share/quarrowind
// it plays in the player's own folder, $XDG_DATA_HOME/quarrowind or
// ~/.local/share/quarrowind, made on first start, and reads the installed
// data from there. On Windows the program reads its data from its own
// folder and plays in %APPDATA%\Quarrowind\, or, portable (portable.txt
// or qdww.sav beside it), in its own folder. A program in a build folder
// plays where it was started.

// A file name given on the command line, as the folder the command was
// given in sees it: relative names become absolute once the program is
// going to play elsewhere. Call before EnterPlayerFolder.
const char *ArgumentPath(const char *name);
// 1 in the player's folder; 0 not installed; -1 that folder cannot be
// made or entered (said on stderr): the game plays in the current folder.
int EnterPlayerFolder();

// A start-up that fails says why (kit.cpp) in one line (printf's format, no newline)
// on stderr; on Windows, where a program started from Explorer has no
// console to show it, in a message box too, unless the run is headless or
// its stderr goes somewhere (a prompt, a file, a pipe).
// QW_MESSAGE_BOX_FILE in the environment, a seam for the tests, names a
// file that the box's text is added to instead of showing it.
#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
void SayStartFailure(const char *format, ...);

// ---------------------------------------------------------------------------
// The player's settings (settings.cpp): "key = value" lines, each under a
// comment that says what it does. Read by the driver before InitKit, for
// windowed runs that play no replay; a headless run or a replay reads none,
// so they play the same on every machine.

// The settings file of this program (home.cpp): settings.ini in the player's
// configuration folder when installed ($XDG_CONFIG_HOME/quarrowind or
// ~/.config/quarrowind), else beside the save in the folder it plays in.
// Call after EnterPlayerFolder.
std::string SettingsFile();
// The configuration folder from those two variables: "" when neither is
// an absolute path.
std::string ConfigFolderFrom(const char *xdgConfigHome, const char *home);

// Sets Platform's fields from the file. Forgiving and loud: a line it cannot
// use gives one line on stderr naming the file, the line and what is used
// instead, and the rest still counts. A missing file is made, with every
// key at its default; one that exists but cannot be read is left alone,
// and nothing is written to it in this run. Returns the lines complained of.
int ReadSettings(const char *file);
// The game changed a setting (F11, a resized window): the file read at
// start gets the new value, its other lines kept as they were, replaced
// whole as the save is. Nothing happens when no file was read; a file
// that cannot be written is said once on stderr.
void RememberSetting(const char *key, const char *value);
// The text of a file with every key at its default, as a new one is made.
std::string DefaultSettingsText();

// The window's scale with `scale = auto`: the largest whole multiple of
// 224 x 144 inside three quarters of the width and of the height of the
// display's usable area; at least 1, at most 16.
int AutoScale(int usableWidth, int usableHeight);
// The multiple a window resized to width x height snaps to: the nearest,
// but no larger than the usable area holds; 1 to 16.
int SnapScale(int width, int height, int usableWidth, int usableHeight);

// ---------------------------------------------------------------------------
// Start-up and shutdown. Each returns 0, or -1 where the comment says.

int SetLogFile(int enabled);                  // no log is ever written
int SetScreenMode(int width, int height, int colourBits, int refreshRate);
int SetWindowTitle(const char *text);
int SetVerticalSyncWait(int on);
int ChangeWindowMode(int windowed);
int InitKit();                                // -1 when SDL cannot start
int SetDrawTarget(int screen);                // only the back buffer exists
int SetArchiveUse(int on);
int SetArchiveExtension(const char *ext);     // "dat": qddat/x is read from qddat.dat
int SetArchiveKey(const char *key);           // the eight-digit key
int SetTransparentColor(int r, int g, int b); // images loaded later skip this colour
int EndKit();                                 // closes everything; safe to call twice
                                              // -1 (from then on) when --record could not be written

const int DrawScreenBack = -2;                // SetDrawTarget's argument

// Fills `count` slots with image handles (handles are >= 1), row by row.
// -1, and no slot written, when the file is missing or damaged, or is not
// the picture of columns x width by rows x height pixels that it cuts.
int LoadDividedImage(const char *file, int count, int columns, int rows,
                     int width, int height, int *slots);
// Why the last LoadDividedImage gave -1 ("not found", "a damaged PNG image",
// "16384 x 16384 pixels, where ..."), for the one line the program says.
const char *ImageLoadError();
int InitGraph();                              // releases every image; older handles draw nothing

// ---------------------------------------------------------------------------
// Frame pacing and the window.

// Shows the back buffer. Paced by a 60 Hz timer against absolute deadlines;
// in headless runs it only counts.
int PresentFrame();
long long PresentedFrames();                  // how often PresentFrame ran
// The pacing rule, apart from the clock: given the time now (ns), the
// clock's start and the frames released since, how long to wait for the
// next frame. Late frames go at once; after a stall the clock restarts.
long long PacingDelay(long long now, long long *start, long long *frames);
// Whether a vertical-blank wait keeps the 60 Hz beat, from the intervals
// (ns) between its last presents: most of them one refresh of 59-61 Hz,
// hardly any that did not wait at all. Missed refreshes do not count against it.
bool VsyncKeepsTheBeat(const long long *intervals, int count);

// --frame-stats: the presents' count and timing, the game frame rate they
// make, how many came late; printed at exit.
void PrintFrameStats(FILE *out);

// Pumps window events. -1 once the window has been closed (and on every
// later call). While the window is minimised or has lost the focus it had,
// it keeps pumping and does not return until the window is active again.
int ProcessMessage();
// 1 once the window has been closed or the replay used up, without
// handling any message.
int IsWindowClosed();

// ---------------------------------------------------------------------------
// Drawing into the 224 x 144 back buffer (32-bit 0xAARRGGBB, opaque).

const int BackWidth = 224;
const int BackHeight = 144;

unsigned PackColor(int r, int g, int b);
int DrawSolidRect(int x1, int y1, int x2, int y2, unsigned colour, int filled);   // blended as images are
// Corners (x1, y1) and (x2, y2); x1 > x2 mirrors left-right, y1 > y2 top-bottom.
int DrawImageStretched(int x1, int y1, int x2, int y2, int image, int transparent);
int SetDrawBrightness(int r, int g, int b);
int SetBlendMode(int mode, int amount);       // (1, 128) alpha blend, (0, 255) none
// -1 no such image, 0 every pixel transparent, 1 some, 2 every pixel drawn.
int ImageCoverage(int image);

// The renderer's direct path: many 8 x 8 images at natural size in one
// call, without a call or a look-up per image. A place is one image (by
// TileIndexOf of its handle) with its top-left at (x, y), which must lie
// within -8 < x < BackWidth, -8 < y < BackHeight; what lies off the buffer
// is cut. Shaded places take the brightness of SetDrawBrightness, the
// others their own colours; the blend mode applies to all. Opaque places
// (images with every pixel drawn, ImageCoverage 2) are copied as they are.
// Places with the same mirror, shading and opacity in a row are drawn as
// one run, so callers group them.
const int TileMirrorX = 1;
const int TileMirrorY = 2;
const int TileShaded = 4;
const int TileOpaque = 8;
struct TilePlace {
    int16_t x, y;
    uint16_t tile;
    uint16_t flags;   // the Tile... bits above; others are the caller's and ignored
};
// -1 when the image is not an 8 x 8 tile. With onBlack, the same tile with
// its transparent pixels black: drawn opaque, it is a black box and the
// tile over it in one.
int TileIndexOf(int image, int onBlack);
int DrawTiles(const TilePlace *places, int count);
int FillTiles(const TilePlace *places, int count, unsigned colour);   // 8 x 8 boxes at the places
// DrawTiles works on 8 pixels at a time where the processor has AVX2, else
// on 4 (SSE2). Tests and benchmarks choose: returns the width now in use.
int SetTileDrawWidth(int pixels);

const uint32_t *BackBufferPixels();           // BackWidth * BackHeight pixels
int WriteBackBufferPng(const char *file);     // 0, or -1 when it cannot be written

// ---------------------------------------------------------------------------
// Input.

const int PadKeyboard1 = 0;                   // keyboard merged with joypad 1
const int PadJoypad2 = 1;
const int PadJoypad3 = 2;
const int PadJoypad4 = 3;

// The button word of one source; in a replay, source 0 carries the whole
// recorded word and the others read 0.
int GetPadState(int source);
// Non-zero while the key (PC scan code) is held; in a replay, Escape (1)
// follows the recorded word's Escape bit.
int IsKeyDown(int scanCode);

// Replays of format 2 keep the Escape key in this bit of the word, which no
// button has; format 1 read Escape from 4096, a pad's button 9 too.
const int ReplayEscapeBit = 0x10000000;
const int ReplayRecordMax = 88;               // the save record a replay may carry
// --play: reads the replay before the game starts, so that its header can
// be used (false after one line on stderr); InitKit then takes it as read.
bool PreloadReplay();
// The save record the preloaded replay starts from, into bytes (at most
// ReplayRecordMax): its size, 0 when the recording began with no save, -1
// when the replay does not say (then the folder's save counts).
int ReplayStartRecord(unsigned char *bytes);
const char *ReplayStartOptions();             // the options it was recorded with
// --record: what the header says the run starts from (size -1: nothing).
void SetRecordStart(const unsigned char *bytes, int size, const char *options);
// A new empty file of the run's own in the system's temporary folder, its
// name (UTF-8) in *path; false when none can be made.
bool MakeScratchFile(std::string *path);
// Replays, for the input subsystem's poll: 0 when no replay runs; 1 with
// the next recorded word in *word; -1 when the replay has ended (the window
// then counts as closed and the poll must leave its words as they were).
int ReadReplayWord(int *word);
// Writes the word of a poll to --record. Called once for every poll that
// read a word, recorded or not.
void RecordButtonWord(int word);
long long ButtonPolls();                      // polls that read a word so far

// Check points of replays: "# hash POLL HEX", the state's hash right after
// poll POLL, and "# vars POLL NAME=HEX ...", the hashes of the tables that
// changed since the check point before.
bool RecordingReplay();
void RecordStatePoint(long long poll, uint64_t hash, const char *vars);
// 1, with the recorded hash and vars text, when the replay being played
// has a check point at `poll`; 0 otherwise.
int ReplayStatePoint(long long poll, uint64_t *hash, const char **vars);

// ---------------------------------------------------------------------------
// Between the kit's own files: kit.cpp (the window, its events, the keys),
// pacing.cpp (when a present may go, and its statistics) and replay.cpp.

// replay.cpp, for InitKit and EndKit: --play read (false after one line
// on stderr); --record closed (false, from then on, when it did not reach
// the disk whole, or could not be opened).
bool OpenReplays();
bool CloseReplays();
// --record opened, by the driver once its start-up has succeeded, so that
// a run that fails to start writes nothing (false after one line).
bool OpenRecording();
bool Replaying();                             // a replay or a pollSource gives the words
int ReplayedWord();                           // the word of the replay's latest poll
bool ReplayedEscape();                        // and whether Escape was held at it
void CloseWindowAtReplayEnd();                // kit.cpp: the used-up replay closes the window

// pacing.cpp, for InitKit, PresentFrame and ProcessMessage.
void StartPacing(bool vsync);                 // vsync: the display's vertical blank paces
void WaitToPresent();                         // before each present
// Right after each present; false when the vertical blank stopped keeping
// the beat: the caller turns it off, and the clock paces from then on.
bool PresentShown();
void RestartPacing();                         // after the game stood still
void EndPacing();

// kit.cpp, for the frame statistics: what drew the presents and how.
struct ShownPicture {
    bool window;
    long long presents;
    const char *renderer;
    int width, height, scale;                 // the last present's window and picture scale
    bool ours;                                // scaled by our scaler, not SDL's
};
ShownPicture LastShown();

// Joypads (pads.cpp), for the kit's start, its events and GetPadState.
// Pads fill four slots in the order they come; a fifth waits for a free one.
void StartJoypads();                          // gamecontrollerdb.txt's mappings, then every pad there is
void OpenJoypads();                           // a pad was plugged in
void CloseJoypad(int instanceId);             // a pad was pulled out
void EndJoypads();
int JoypadWord(int slot);                     // slot 0-3's button word; 0 when empty

// ---------------------------------------------------------------------------
// Files from outside are read whole, each within the limit of its kind,
// known before a byte is read; anything but a regular file (a folder, a
// pipe, a device) is refused.

const size_t TileSheetFileLimit = 40u << 20;  // a 2048 x 2048 sheet, 16 bits a channel, stored
const size_t EffectFileLimit = 16u << 20;     // an effect, WAV or Ogg
const size_t TrackFileLimit = 64u << 20;      // a music track, held whole while it streams
const size_t ArchiveFileLimit = 256u << 20;   // the whole data folder in one
const size_t ReplayFileLimit = 32u << 20;     // some twelve hours of play as --record writes it
const size_t StateFileLimit = 4u << 20;       // a dump is some 22 KB
const size_t PadDatabaseLimit = 4u << 20;     // gamecontrollerdb.txt; SDL's own is some 600 KB

// Decoded sounds, in seconds at the file's rate.
const int EffectSecondsLimit = 30;
const int TrackSecondsLimit = 3600;

// A file of the player's (a replay, a state file, the pads' database):
// false with the reason in FileReadError().
bool ReadWholeFile(const char *name, size_t limit, std::vector<unsigned char> &out);
bool ReadWholeFile(const char *name, size_t limit, std::string &out);
// Why the last read gave false: "not found", "a folder, not a file",
// "not a regular file (...)", "larger than the 4 MB a file of its kind may
// hold", or the system's own words.
const char *FileReadError();

// Files of the data folder: names may use '\' or '/'. The folder is
// preferred; otherwise the keyed archive "<folder>.dat" is read.
// false when the file is in neither (a damaged archive reads as missing,
// one it cannot read is said once on stderr), or when the folder's file is
// refused (FileReadError says why; the archive is then not looked at).
bool KitReadFile(const char *name, std::vector<unsigned char> &out, size_t limit = TrackFileLimit);

// The installed program's data folder, searched after the working folder
// (folder, then archive) for what the working folder lacks. Unset: none.
void SetDataSearchFolder(const char *folder);

// The save file's needs of the system, which differ between Windows and
// the others. Paths here are the player's own files, not the data folder's.
void MakeFileWritable(const char *name);      // clears a read-only mark, if any; a link is left alone
bool FlushFileToDisk(FILE *file);             // the written bytes reach the disk
bool ReplaceFileDurably(const char *from, const char *to);   // rename over, kept through a power cut
bool PlaceFileDurably(const char *from, const char *to);     // the same where `to` does not exist yet
// A new file beside `name`, in its folder, made for one write alone:
// "<name>.<process>.<n>.tmp" with the first n whose name is free, created
// only where nothing (no file, no link) is, and never through a link; so
// two games saving at once never write into one file. The name made is in
// `made`; null (errno set) when none can be made.
FILE *CreateFileBeside(const char *name, std::string &made);
// Up to `size` bytes from the start of a regular file: how many were read,
// or -1 with FileReadError() saying why.
long ReadFileStart(const char *name, unsigned char *out, size_t size);

// The archive format, shared by the reader and tools/data/mkarchive.
// Header: "QWDA" u32 version(1) u32 count; then count entries of
// u32 nameLength, name bytes, u32 offset, u32 size, u32 crc32 of plain bytes;
// then the data. Every byte after the 12-byte header is XORed with a
// keystream made from the eight-digit key (see ArchiveCrypt).
void ArchiveCrypt(unsigned char *data, size_t size, size_t position, const char *key);
uint32_t ArchiveCrc32(const unsigned char *data, size_t size);

// ---------------------------------------------------------------------------
// Sound. Handles are >= 1; every operation on -1 does nothing and returns -1.
// Levels are hundredths of a decibel: 10000 is the sound's own loudness.

int SetSoundLoadMode(int mode);               // 0 decode whole, 3 stream
// A sound decoded whole (mode 0, or any WAV) may last EffectSecondsLimit,
// a stream TrackSecondsLimit; longer ones are refused before decoding.
int LoadSound(const char *file, int buffers, int option);
// Why the last LoadSound gave -1: "" when the file is in neither the
// folder nor the archive (the usual way to a silent sound), else one
// clause ("an Ogg Vorbis sound of 11300 s, where ...").
const char *SoundLoadError();
int StartSound(int handle, int mode, int fromStart);  // mode 1 once, 3 loop
int HaltSound(int handle);
int IsSoundPlaying(int handle);               // 1, 0, or -1 for an invalid handle
int SetSoundVolume(int level, int handle);
int SetSoundLoopPoint(int milliseconds, int handle);

void InitAudio(bool openDevice);              // called by InitKit
void EndAudio();                              // called by EndKit
int MixerRate();                              // frames per second of the mix
// Pulls `frames` stereo frames of the mix (interleaved int16), as the audio
// device would; used by tests and benchmarks when there is no device.
void MixAudio(int16_t *out, int frames);
