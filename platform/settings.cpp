// SPDX-License-Identifier: MIT
// settings.cpp -- the player's settings file: plain "key = value" lines,
// each under a comment saying what it does and what it takes, read into
// Platform before the kit starts.
//
// The file is the player's. Reading it is forgiving: a line that cannot be
// used is said on stderr with the value used instead, and the rest of the
// file counts. It is written only when the game itself changes a setting,
// and then only that key's line changes; comments, unknown keys, blank
// lines, CRLF line ends and a byte-order mark stay as the player left them.
// The new text replaces the old in one rename, as the save does.
#include "platform/platform.h"

#include <SDL.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// --- values ------------------------------------------------------------------

static std::string Lower(std::string s)
{
    for (char &c : s)
        c = (char)std::tolower((unsigned char)c);
    return s;
}

static bool ReadSwitch(const std::string &text, bool *out)
{
    std::string t = Lower(text);
    if (t == "on" || t == "yes" || t == "true" || t == "1")
        *out = true;
    else if (t == "off" || t == "no" || t == "false" || t == "0")
        *out = false;
    else
        return false;
    return true;
}

static bool ReadNumber(const std::string &text, int low, int high, int *out)
{
    if (text.empty() || text.size() > 3)
        return false;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    if (v < low || v > high)
        return false;
    *out = v;
    return true;
}

// One of `names`, by its place in the list.
static bool ReadChoice(const std::string &text, const char *const *names, int count, int *out)
{
    std::string t = Lower(text);
    for (int i = 0; i < count; i++)
        if (t == names[i]) {
            *out = i;
            return true;
        }
    return false;
}

static const char *const AutoOnOff[] = {"auto", "on", "off"};
static const char *const Scalers[] = {"auto", "sdl", "ours"};

static bool ReadKey(const std::string &text, int role)
{
    SDL_Scancode s = SDL_GetScancodeFromName(text.c_str());
    // Escape ends the game and F11 switches full screen, whatever is set.
    if (s == SDL_SCANCODE_UNKNOWN || s == SDL_SCANCODE_ESCAPE || s == SDL_SCANCODE_F11)
        return false;
    Platform.keys[role] = s;
    return true;
}

static std::string ShowKey(int role)
{
    int s = Platform.keys[role] ? Platform.keys[role] : DefaultKeys[role];
    return SDL_GetScancodeName((SDL_Scancode)s);
}

// --- the keys of the file ------------------------------------------------------

struct SettingRow {
    const char *key;
    const char *comment;   // the lines above the key in a new file, without "# "
    const char *takes;     // what it takes, for a line that gives something else
    bool (*read)(const std::string &value);
    std::string (*show)();   // the value in use, as the file would give it
};

#define KEY_ROW(name, role, what)                                                                        \
    {name, what, "an SDL key name (not Escape or F11)",                                                  \
     [](const std::string &v) { return ReadKey(v, role); }, [] { return ShowKey(role); }}

static const SettingRow Rows[] = {
    {"scale",
     "How large the window opens: auto (the largest whole multiple of 224 x 144\n"
     "that fits in three quarters of the screen) or 1 to 16 times 224 x 144.\n"
     "Resizing the window remembers the multiple it snaps to.",
     "auto or 1 to 16",
     [](const std::string &v) {
         if (Lower(v) != "auto")
             return ReadNumber(v, 1, 16, &Platform.scale);
         Platform.scale = 0;
         return true;
     },
     [] { return Platform.scale == 0 ? std::string("auto") : std::to_string(Platform.scale); }},
    {"fullscreen", "Full screen: on or off. F11 or Alt+Enter switches it, and is remembered here.",
     "on or off", [](const std::string &v) { return ReadSwitch(v, &Platform.fullscreen); },
     [] { return std::string(Platform.fullscreen ? "on" : "off"); }},
    {"vsync",
     "Wait for the display's vertical blank: auto (where it is real and 60 Hz), on or off.\n"
     "off paces the game by its own clock.",
     "auto, on or off", [](const std::string &v) { return ReadChoice(v, AutoOnOff, 3, &Platform.vsync); },
     [] { return std::string(AutoOnOff[Platform.vsync]); }},
    {"scaler", "How the picture is scaled to the window: auto (the cheaper way here), sdl or ours.",
     "auto, sdl or ours", [](const std::string &v) { return ReadChoice(v, Scalers, 3, &Platform.scaler); },
     [] { return std::string(Scalers[Platform.scaler]); }},
    {"music_volume", "Loudness of the music, 0 (silent) to 100 (as the game plays it).", "0 to 100",
     [](const std::string &v) { return ReadNumber(v, 0, 100, &Platform.musicVolume); },
     [] { return std::to_string(Platform.musicVolume); }},
    {"effects_volume", "Loudness of the sound effects, 0 (silent) to 100 (as the game plays them).",
     "0 to 100", [](const std::string &v) { return ReadNumber(v, 0, 100, &Platform.effectsVolume); },
     [] { return std::to_string(Platform.effectsVolume); }},
    {"reduce_flashing",
     "on: every full-screen flash of the game (spells, gates, calling and beating a\n"
     "boss, the last boss's darkness) becomes a slow dim of the picture instead,\n"
     "at most three changes a second. off: the flashes as the game was made.",
     "on or off", [](const std::string &v) { return ReadSwitch(v, &Platform.reduceFlashing); },
     [] { return std::string(Platform.reduceFlashing ? "on" : "off"); }},
    KEY_ROW("key_up", KeyUp,
            "Keys, by SDL's key names (A, Z, Up, Left Shift, Space, Keypad 8, ...). A key\n"
            "named here leaves the role it had before. Escape always ends the game.\n"
            "The key that moves up (the keypad's 8 does too, unless it is named here):"),
    KEY_ROW("key_down", KeyDown, "The key that moves down (and the keypad's 2):"),
    KEY_ROW("key_left", KeyLeft, "The key that moves left (and the keypad's 4):"),
    KEY_ROW("key_right", KeyRight, "The key that moves right (and the keypad's 6):"),
    KEY_ROW("key_shot", KeyButton1,
            "The key of button 1, which shoots. KEYCONFIG on the title gives an action\n"
            "another button; these lines give a button another key."),
    KEY_ROW("key_jump", KeyButton2, "The key of button 2, which jumps:"),
    KEY_ROW("key_magic", KeyButton3, "The key of button 3, held to enter a spell:"),
    KEY_ROW("key_menu", KeyButton4, "The key of button 4, which opens the menu:"),
};

#undef KEY_ROW

static const SettingRow *FindRow(const std::string &key)
{
    std::string k = Lower(key);
    for (const SettingRow &r : Rows)
        if (k == r.key)
            return &r;
    return nullptr;
}

// --- lines ---------------------------------------------------------------------

static std::string Trim(const std::string &s)
{
    size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

struct Line {
    size_t start, length;   // in the text, without the line end
};

// The lines of a text, each without its "\n" or "\r\n".
static std::vector<Line> SplitLines(const std::string &text)
{
    std::vector<Line> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        size_t next = end == std::string::npos ? text.size() : end + 1;
        size_t stop = end == std::string::npos ? text.size() : end;
        if (stop > at && text[stop - 1] == '\r')
            stop--;
        lines.push_back({at, stop - at});
        at = next;
    }
    return lines;
}

static const char Bom[] = "\xEF\xBB\xBF";

// A line's text; a byte-order mark before the first is no part of it.
static std::string LineText(const std::string &text, const Line &l)
{
    std::string line = text.substr(l.start, l.length);
    if (l.start == 0 && line.rfind(Bom, 0) == 0)
        line.erase(0, 3);
    return line;
}

// A line "key = value": false for a blank line or a comment (# or ;).
// *bad is set when it is neither and has no '='.
static bool SplitSetting(const std::string &line, std::string *key, std::string *value, bool *bad)
{
    *bad = false;
    std::string t = Trim(line);
    if (t.empty() || t[0] == '#' || t[0] == ';')
        return false;
    size_t eq = t.find('=');
    if (eq == std::string::npos) {
        *bad = true;
        return false;
    }
    *key = Trim(t.substr(0, eq));
    *value = Trim(t.substr(eq + 1));
    return true;
}

// The player's files are small; a larger one is not a settings file.
static const size_t MostBytes = 1 << 20;

// 1 read, 0 missing, -1 there but unreadable (errno says why).
static int ReadText(const std::string &file, std::string &text)
{
    text.clear();
    std::error_code error;
    fs::path path(std::u8string(file.begin(), file.end()));
    if (fs::is_directory(path, error)) {
        errno = EISDIR;
        return -1;
    }
    FILE *f = OpenFileUtf8(file.c_str(), "rb");
    if (!f) {
        // A dangling link is a missing file too, but not one to make.
        return errno == ENOENT && !fs::is_symlink(fs::symlink_status(path, error)) ? 0 : -1;
    }
    char buf[8192];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && text.size() <= MostBytes)
        text.append(buf, n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    if (!ok) {
        errno = EIO;
        return -1;
    }
    if (text.size() > MostBytes) {
        errno = EFBIG;
        return -1;
    }
    return 1;
}

static std::string SettingsPath;   // the file read at start; "" when none was
static bool Writable = false;      // read whole (or made), so ours to write
static bool SaidWriteFailure = false;

// A key's comment as lines of the file, with a blank line before it.
static std::string CommentOf(const SettingRow &row, const char *end)
{
    std::string lines = end, comment = row.comment;
    for (size_t at = 0; at <= comment.size();) {
        size_t stop = comment.find('\n', at);
        if (stop == std::string::npos)
            stop = comment.size();
        lines += "# " + comment.substr(at, stop - at) + end;
        at = stop + 1;
    }
    return lines;
}

std::string DefaultSettingsText()
{
    PlatformOptions kept = Platform;
    Platform = PlatformOptions{};
    std::string text = "# Quarrowind's settings: one \"key = value\" a line; a line starting\n"
                       "# with # is a comment. Options on the command line override these\n"
                       "# for one run and are never written here.\n";
    for (const SettingRow &r : Rows)
        text += CommentOf(r, "\n") + r.key + " = " + r.show() + "\n";
    Platform = kept;
    return text;
}

// Writes `text` to a new file beside the settings, forces it to the disk
// and renames it over them (`fresh`: only where no file is yet); on a
// failure the old file stays and the new one goes.
static bool ReplaceText(const std::string &file, const std::string &text, bool fresh)
{
    std::error_code error;
    fs::path path(std::u8string(file.begin(), file.end()));
    // A link (to a folder of the player's own files) stays a link: the
    // file it names is the one replaced.
    fs::path target = path;
    if (fs::is_symlink(fs::symlink_status(path, error))) {
        target = fs::canonical(path, error);
        if (error) {
            errno = error.value();
            return false;
        }
    }
    if (target.has_parent_path())
        fs::create_directories(target.parent_path(), error);
    std::u8string name8 = target.u8string();
    std::string name(name8.begin(), name8.end()), temp;
    FILE *f = CreateFileBeside(name.c_str(), temp);
    if (!f)
        return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = FlushFileToDisk(f) && ok;
    ok = std::fclose(f) == 0 && ok;
    int saved = errno;
    ok = ok && (fresh ? PlaceFileDurably(temp.c_str(), name.c_str()) : ReplaceFileDurably(temp.c_str(), name.c_str()));
    if (!ok) {
        saved = errno ? errno : saved;
        std::remove(temp.c_str());
        errno = saved;
    }
    return ok;
}

int ReadSettings(const char *file)
{
    SettingsPath = file ? file : "";
    Writable = false;
    SaidWriteFailure = false;
    if (SettingsPath.empty())
        return 0;
    std::string text;
    int got = ReadText(SettingsPath, text);
    if (got < 0) {
        std::fprintf(stderr, "quarrowind: cannot read the settings %s (%s); using the defaults, and "
                             "nothing is written there\n", file, std::strerror(errno));
        return 1;
    }
    if (got == 0) {
        Writable = true;
        std::string fresh = DefaultSettingsText();
        if (!ReplaceText(SettingsPath, fresh, true)) {
            std::fprintf(stderr, "quarrowind: cannot make the settings %s (%s); using the defaults\n", file,
                         std::strerror(errno));
            SaidWriteFailure = true;
        }
        return 0;
    }
    Writable = true;
    int complaints = 0, number = 0;
    for (const Line &l : SplitLines(text)) {
        number++;
        std::string key, value;
        bool bad;
        if (!SplitSetting(LineText(text, l), &key, &value, &bad)) {
            if (bad) {
                std::fprintf(stderr, "quarrowind: %s:%d: not a \"key = value\" line; left as it is\n", file,
                             number);
                complaints++;
            }
            continue;
        }
        const SettingRow *row = FindRow(key);
        if (!row) {
            std::fprintf(stderr, "quarrowind: %s:%d: no setting is called %s; left as it is\n", file, number,
                         key.c_str());
            complaints++;
        } else if (!row->read(value)) {
            std::fprintf(stderr, "quarrowind: %s:%d: %s takes %s, not \"%s\"; using %s\n", file, number,
                         row->key, row->takes, value.c_str(), row->show().c_str());
            complaints++;
        }
    }
    return complaints;
}

void RememberSetting(const char *key, const char *value)
{
    if (!Writable || !key || !value)
        return;
    // The file as it is now: the player may have edited it while playing.
    std::string text;
    int got = ReadText(SettingsPath, text);
    if (got < 0) {
        if (!SaidWriteFailure)
            std::fprintf(stderr, "quarrowind: cannot read the settings %s (%s); %s is not remembered\n",
                         SettingsPath.c_str(), std::strerror(errno), key);
        SaidWriteFailure = true;
        return;
    }
    if (got == 0)
        text = DefaultSettingsText();
    bool crlf = text.find("\r\n") != std::string::npos;
    const char *end = crlf ? "\r\n" : "\n";
    // The last line of the key is the one that counts; its value changes.
    std::vector<Line> lines = SplitLines(text);
    const Line *found = nullptr;
    for (const Line &l : lines) {
        std::string k, v;
        bool bad;
        if (SplitSetting(LineText(text, l), &k, &v, &bad) && Lower(k) == key)
            found = &l;
    }
    std::string changed = text;
    if (found) {
        std::string line = text.substr(found->start, found->length);
        size_t eq = line.find('=');
        size_t from = line.find_first_not_of(" \t", eq + 1);
        std::string head = from == std::string::npos ? line.substr(0, eq + 1) + " " : line.substr(0, from);
        size_t last = line.find_last_not_of(" \t");
        std::string tail = from == std::string::npos ? "" : line.substr(last + 1);
        changed = text.substr(0, found->start) + head + value + tail + text.substr(found->start + found->length);
    } else {
        const SettingRow *row = FindRow(key);
        if (!changed.empty() && changed.back() != '\n')
            changed += end;
        if (row)
            changed += CommentOf(*row, end);
        changed += std::string(key) + " = " + value + end;
    }
    if (changed == text)
        return;
    if (!ReplaceText(SettingsPath, changed, got == 0)) {
        if (!SaidWriteFailure)
            std::fprintf(stderr, "quarrowind: cannot write the settings %s (%s); %s is not remembered\n",
                         SettingsPath.c_str(), std::strerror(errno), key);
        SaidWriteFailure = true;
    }
}

// --- the window's scale ------------------------------------------------------------

int AutoScale(int usableWidth, int usableHeight)
{
    // Three quarters of the area, in whole multiples; integer arithmetic
    // so that 1920 x 1080 is 5 on every machine.
    long long byWidth = 3LL * usableWidth / (4LL * BackWidth);
    long long byHeight = 3LL * usableHeight / (4LL * BackHeight);
    long long k = byWidth < byHeight ? byWidth : byHeight;
    return k < 1 ? 1 : k > 16 ? 16 : (int)k;
}
