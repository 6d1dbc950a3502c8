// SPDX-License-Identifier: MIT
// statefile.cpp -- the game's state as JSON: the dump of --dump-state, and
// the state files of --load-state, checked whole before any of it counts.
#include "driver/driver.h"

#include "display/display.h"
#include "field/field.h"
#include "platform/platform.h"
#include "screens/screens.h"
#include "sound/sound.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// ---------------------------------------------------------------------------
// The dump.

static FILE *Out;

// Recurses one dimension at a time. The flat element number behind index runs on through the whole
// recursion, so values come out in memory order: a 2 by 3 table prints [[0,1,2],[3,4,5]] if its
// elements hold their own numbers. A table of rank 0 prints as a bare number. ReadElements walks
// the same shape.
static void WriteArray(const StateVar &v, int dim, int *index)
{
    if (dim == v.rank) {
        std::fprintf(Out, "%lld", Get(v, (*index)++));
        return;
    }
    std::fputc('[', Out);
    for (int k = 0; k < v.count[dim]; k++) {
        if (k)
            std::fputc(',', Out);
        // True only at the outermost level of a rank 3 table; flatter tables stay on one line.
        // CheckStateFile refuses overlong lines, so these breaks also matter for loading a dump
        // back.
        if (v.rank - dim == 3)
            std::fputs("\n   ", Out);   // a layer a line
        WriteArray(v, dim + 1, index);
    }
    std::fputc(']', Out);
}

int DumpState(const char *file)
{
    Out = OpenFileUtf8(file, "wb");   // the same bytes on every system
    if (!Out)
        return -1;
    std::fprintf(Out, "{\n  \"Loop\": \"%s\"", LoopNames[CurrentLoop]);
    for (int i = 0, vars = StateVarCount(); i < vars; i++) {
        std::fprintf(Out, ",\n  \"%s\": ", StateVarAt(i).name);
        int index = 0;
        WriteArray(StateVarAt(i), 0, &index);
    }
    std::fputs("\n}\n", Out);
    // The stream's error flag has to be read before fclose ends the stream. fclose flushes what is
    // still buffered and can itself fail, on a full disk for example, so it is called first in the
    // next condition, whatever ok says.
    bool ok = !std::ferror(Out);
    ok = std::fclose(Out) == 0 && ok;
    return ok ? 0 : -1;
}

// ---------------------------------------------------------------------------
// State files: the JSON the dump writes, read strictly. The file is read
// twice: once before start-up, only checking, so that a bad file stops
// the program before anything has opened or been written; then, once the
// new game stands, to put the values in place.

static std::string StateFileName;
// Kept from CheckStateFile to ApplyStateFile: the second pass parses these same bytes, even if the
// file on disk has changed since. Readers and key pointers point into it, so it must not change
// during a pass.
static std::string StateText;
static bool StatePending;
// Indexed like StateVarAt and filled afresh by each ReadStateText. It catches a key given twice,
// and afterwards tells ApplyStateFile what the file left out.
static bool Named[MaxStateVars];

// The text has no length here: the scanning loops stop at the terminating zero, which is why
// CheckStateFile refuses a zero byte inside the file. A helper that returns false has left its
// message in error.
struct Reader {
    const char *p, *start;
    bool apply;
    char where[160];    // the key, with the index being read
    char error[256];
};

// Counts from the start of the text each time, which costs nothing in normal reading since only
// error messages ask for it.
static int LineOf(const Reader &r)
{
    int line = 1;
    for (const char *q = r.start; q < r.p; q++)
        line += *q == '\n';
    return line;
}

static bool NotJson(Reader &r, const char *what)
{
    std::snprintf(r.error, sizeof r.error, "not a state file: %s at line %d", what, LineOf(r));
    return false;
}

// For text that is sound JSON but holds the wrong thing: the message names the key and index
// instead of a line. NotJson and this one both return false so that callers can return them
// directly.
static bool BadValue(Reader &r, const char *what)
{
    std::snprintf(r.error, sizeof r.error, "%s: %s", r.where, what);
    return false;
}

static void SkipSpace(Reader &r)
{
    while (*r.p == ' ' || *r.p == '\n' || *r.p == '\r' || *r.p == '\t')
        r.p++;
}

// A string without escapes (keys and loop names have none): its text in
// [*text, *text + *length).
static bool ReadString(Reader &r, const char **text, size_t *length)
{
    SkipSpace(r);
    if (*r.p != '"')
        return NotJson(r, "expected a string");
    const char *s = ++r.p;
    while (*r.p && *r.p != '"') {
        // Without the cast, UTF-8 bytes above 127 would be negative where char is signed, and
        // would be refused as control characters.
        if (*r.p == '\\' || (unsigned char)*r.p < 32)
            return NotJson(r, "a key with escapes or control characters");
        r.p++;
    }
    if (!*r.p)
        return NotJson(r, "a string that does not end");
    *text = s;
    *length = (size_t)(r.p - s);
    r.p++;
    return true;
}

// Skips one JSON value of any kind, so that a value of the wrong type can
// be told from text that is not JSON at all.
static bool SkipValue(Reader &r, int depth = 0)
{
    SkipSpace(r);
    // Bounds the recursion, so a file of nothing but opening brackets gets an error instead of
    // exhausting the stack.
    if (depth > 16)
        return NotJson(r, "arrays nested too deep");
    char c = *r.p;
    if (c == '"') {
        r.p++;
        // A backslash takes the next character with it, so an escaped quote does not end the
        // string. The test of r.p[1] keeps a backslash at the very end from stepping over the
        // terminating zero.
        while (*r.p && *r.p != '"')
            r.p += *r.p == '\\' && r.p[1] ? 2 : 1;
        if (!*r.p)
            return NotJson(r, "a string that does not end");
        r.p++;
        return true;
    }
    if (c == '[' || c == '{') {
        char close = c == '[' ? ']' : '}';
        r.p++;
        SkipSpace(r);
        if (*r.p == close) {
            r.p++;
            return true;
        }
        for (;;) {
            if (c == '{') {
                const char *t;
                size_t n;
                if (!ReadString(r, &t, &n))
                    return false;
                SkipSpace(r);
                if (*r.p++ != ':')
                    return NotJson(r, "expected ':'");
            }
            if (!SkipValue(r, depth + 1))
                return false;
            SkipSpace(r);
            if (*r.p == ',') {
                r.p++;
                continue;
            }
            if (*r.p == close) {
                r.p++;
                return true;
            }
            return NotJson(r, "expected ',' or the end of a list");
        }
    }
    for (const char *word : {"true", "false", "null"})
        if (!std::strncmp(r.p, word, std::strlen(word))) {
            r.p += std::strlen(word);
            return true;
        }
    // Loose on purpose of skipping only: a run such as 1-2 passes as a number. That does no harm,
    // because the callers go on to refuse the skipped value as the wrong type.
    if (c == '-' || (c >= '0' && c <= '9')) {
        r.p++;
        while ((*r.p >= '0' && *r.p <= '9') || *r.p == '.' || *r.p == 'e' || *r.p == 'E' ||
               *r.p == '+' || *r.p == '-')
            r.p++;
        return true;
    }
    return NotJson(r, "expected a value");
}

// A whole number; anything else that is JSON is a wrong type for `where`.
static bool ReadWhole(Reader &r, long long *out, bool *isWhole)
{
    SkipSpace(r);
    const char *s = r.p;
    bool minus = *r.p == '-';
    if (minus)
        r.p++;
    const char *digits = r.p;
    long long v = 0;
    while (*r.p >= '0' && *r.p <= '9') {
        // Digits past this bound are consumed but not added, so v stays below 10^15 and cannot
        // overflow. The value kept is still far too large for a 32-bit element.
        if (v < 100000000000000LL)
            v = v * 10 + (*r.p - '0');
        r.p++;
    }
    int n = (int)(r.p - digits);
    // Refuses a lone minus, leading zeros as in 07, and fractions or exponents, even where the
    // value would be whole, as in 1e2.
    bool whole = n > 0 && !(n > 1 && *digits == '0') && *r.p != '.' && *r.p != 'e' && *r.p != 'E';
    if (!whole) {
        // Goes back to the value's start so that SkipValue can judge it. A false return then means
        // broken JSON, with the message set; true with *isWhole false leaves the caller to report
        // the wrong type.
        r.p = s;
        *isWhole = false;
        return SkipValue(r);
    }
    *isWhole = true;
    *out = minus ? -v : v;
    return true;
}

// The tables an alias shares memory with: a key and its alias must agree.
struct AliasWrite {
    const void *address;
    long long value;
    const char *key;
};
static AliasWrite AliasWrites[8];
static int AliasWriteCount;

// Matches by element address, not by key, so it does not matter whether the table or its alias
// comes first in the file. If A and its alias B are given as 3 and then 4, B fails with "4, where
// A gives 3 for the same value".
static bool NoteAliasWrite(Reader &r, const StateVar &v, int e, long long x)
{
    const void *at = v.type == StateInt ? (const void *)((const int *)v.address + e)
                   : v.type == StateUnsigned ? (const void *)((const unsigned *)v.address + e)
                                             : (const void *)((const unsigned char *)v.address + e);
    bool aliased = false;
    for (int i = 0, vars = StateVarCount(); i < vars; i++)
        aliased |= StateVarAt(i).life == LifeAlias && StateVarAt(i).address == at;
    if (!aliased)
        return true;
    for (int i = 0; i < AliasWriteCount; i++)
        if (AliasWrites[i].address == at && AliasWrites[i].value != x) {
            char what[200];
            std::snprintf(what, sizeof what, "%lld, where %s gives %lld for the same value", x,
                          AliasWrites[i].key, AliasWrites[i].value);
            return BadValue(r, what);
        }
    if (AliasWriteCount < 8)
        AliasWrites[AliasWriteCount++] = {at, x, v.name};
    return true;
}

static bool ReadElements(Reader &r, const StateVar &v, int dim, int *index)
{
    // Each level remembers where its own part of the path ends, appends its index there and cuts
    // it off again after the element. An error deep inside thus reads like Key[1][4], and one
    // about the list itself names only the list.
    size_t keyEnd = std::strlen(r.where);
    if (dim == v.rank) {
        long long x = 0;
        bool whole = false;
        if (!ReadWhole(r, &x, &whole))
            return false;
        if (!whole)
            return BadValue(r, "expected a whole number");
        const StateRange &range = RangeOf(v, *index);
        if (!InRange(range, x, CellTileMask, TileCount)) {
            // The value was refused; if it still lies within low..high, the extra check on tiles
            // or button bits was what failed, and the message says so.
            char what[200];
            if (range.check == CheckCellWord && x >= range.low && x <= range.high)
                std::snprintf(what, sizeof what, "%lld names tile %lld, past the sheet's %d tiles", x,
                              x & CellTileMask, TileCount);
            else if (range.check == CheckOneBit && x >= range.low && x <= range.high)
                std::snprintf(what, sizeof what, "%lld is not a single button bit", x);
            else
                std::snprintf(what, sizeof what, "%lld is out of range %lld..%lld", x, range.low,
                              range.high);
            return BadValue(r, what);
        }
        if (Loadable(v) && !NoteAliasWrite(r, v, *index, x))
            return false;
        // Tables that are not loadable are still parsed and range-checked, so a full dump is
        // accepted, but their values are dropped.
        if (r.apply && Loadable(v))
            Put(v, *index, x);
        (*index)++;
        return true;
    }
    char what[64];
    std::snprintf(what, sizeof what, "expected a list of %d", v.count[dim]);
    SkipSpace(r);
    // SkipValue goes first: if the text is not JSON its message stands, and only a well-formed
    // value of another type gets the message about the list.
    if (*r.p != '[')
        return SkipValue(r) && BadValue(r, what);
    r.p++;
    for (int k = 0; k < v.count[dim]; k++) {
        SkipSpace(r);
        if (*r.p == ']')
            return BadValue(r, what);
        if (k > 0) {
            if (*r.p != ',')
                return NotJson(r, "expected ','");
            r.p++;
        }
        std::snprintf(r.where + keyEnd, sizeof r.where - keyEnd, "[%d]", k);
        if (!ReadElements(r, v, dim + 1, index))
            return false;
        r.where[keyEnd] = 0;
    }
    SkipSpace(r);
    // A comma here means more elements than the table holds, which is a wrong value; anything else
    // is broken JSON.
    if (*r.p != ']')
        return *r.p == ',' ? BadValue(r, what) : NotJson(r, "expected ']'");
    r.p++;
    return true;
}

// Accepts only the field loop's name and stores nothing. Names of other loops get a message of
// their own, so a dump taken at the wrong moment can be told from a misspelt name.
static bool ReadLoop(Reader &r)
{
    const char *t;
    size_t n;
    SkipSpace(r);
    if (*r.p != '"')
        return SkipValue(r) && BadValue(r, "expected the name of a loop");
    if (!ReadString(r, &t, &n))
        return false;
    std::string name(t, n);
    if (name == LoopNames[LoopField])
        return true;
    for (const char *known : LoopNames)
        if (name == known) {
            std::string what = "the state was taken in \"" + name +
                               "\", not between two passes of the field loop";
            return BadValue(r, what.c_str());
        }
    return BadValue(r, ("no loop is called \"" + name + "\"").c_str());
}

static bool ReadStateText(bool apply, char *error, size_t errorSize)
{
    Reader r{};
    r.p = r.start = StateText.c_str();
    r.apply = apply;
    // Both passes start clean. Without this the second pass would find the first one's marks and
    // report its first table as given twice.
    std::memset(Named, 0, sizeof Named);
    AliasWriteCount = 0;
    bool loopSeen = false, ok = true;
    SkipSpace(r);
    if (!*r.p)
        ok = NotJson(r, "the file is empty");
    else if (*r.p != '{')
        ok = NotJson(r, "expected '{'");
    else
        r.p++;
    SkipSpace(r);
    // An empty object is valid and names nothing. After a failed start the other branch is taken,
    // but its loop does not run.
    if (ok && *r.p == '}') {
        r.p++;
    } else {
        while (ok) {
            const char *key;
            size_t n;
            if (!(ok = ReadString(r, &key, &n)))
                break;
            // Cutting a long key at 100 characters leaves room in where for the indexes
            // ReadElements appends.
            std::snprintf(r.where, sizeof r.where, "%.*s", (int)(n < 100 ? n : 100), key);
            SkipSpace(r);
            if (*r.p != ':') {
                ok = NotJson(r, "expected ':'");
                break;
            }
            r.p++;
            int i = FindStateVar(key, n);
            bool loop = n == 4 && !std::memcmp(key, "Loop", 4);
            // Loop is no state table and has no index, so it needs its own flag.
            if (loop ? loopSeen : i >= 0 && Named[i]) {
                ok = BadValue(r, "given twice");
                break;
            }
            if (loop) {
                loopSeen = true;
                ok = ReadLoop(r);
            } else if (i < 0) {
                ok = BadValue(r, "no such key");
            } else {
                Named[i] = true;
                int index = 0;
                ok = ReadElements(r, StateVarAt(i), 0, &index);
            }
            if (!ok)
                break;
            SkipSpace(r);
            // After a comma another key must follow: a trailing comma before the brace fails in
            // ReadString.
            if (*r.p == ',') {
                r.p++;
                continue;
            }
            if (*r.p == '}') {
                r.p++;
                break;
            }
            ok = NotJson(r, "expected ',' or '}'");
        }
    }
    SkipSpace(r);
    if (ok && *r.p)
        ok = NotJson(r, "text after the end");
    if (!ok)
        std::snprintf(error, errorSize, "%s", r.error);
    return ok;
}

// Checks without storing into the game's tables and prints the reason for a failure. Only a file
// that passes sets StatePending.
int CheckStateFile(const char *file)
{
    StateFileName = file;
    if (!ReadWholeFile(file, StateFileLimit, StateText)) {
        std::fprintf(stderr, "quarrowind: cannot read the state file %s: %s\n", file, FileReadError());
        return -1;
    }
    // Windows editors begin a text with a byte-order mark.
    if (StateText.rfind("\xEF\xBB\xBF", 0) == 0)
        StateText.erase(0, 3);
    char error[256];
    // The parser would take a zero byte for the end of the text and silently ignore whatever
    // follows it.
    if (StateText.find('\0') != std::string::npos) {
        std::fprintf(stderr, "quarrowind: %s: not a state file: it holds a zero byte\n", file);
        return -1;
    }
    // A dump's longest line is a few kilobytes.
    const size_t maxLine = 65536;
    for (size_t at = 0, line = 1; at < StateText.size(); line++) {
        size_t end = StateText.find('\n', at);
        if (end == std::string::npos)
            end = StateText.size();
        if (end - at > maxLine) {
            std::fprintf(stderr, "quarrowind: %s: not a state file: a line longer than %zu bytes at line %zu\n",
                         file, maxLine, line);
            return -1;
        }
        at = end + 1;
    }
    if (!ReadStateText(false, error, sizeof error)) {
        std::fprintf(stderr, "quarrowind: %s: %s\n", file, error);
        return -1;
    }
    StatePending = true;
    return 0;
}

bool StateFileWaiting() { return StatePending; }

// Answers for the latest pass. A name that is no table also gives false, so a misspelt key here
// would go unnoticed.
static bool NamedKey(const char *name)
{
    int i = FindStateVar(name, std::strlen(name));
    return i >= 0 && Named[i];
}

void ApplyStateFile()
{
    char error[256];
    // The result is not looked at: CheckStateFile has already passed this text.
    ReadStateText(true, error, sizeof error);

    // A file that moves the hero to another room, or changes what its
    // build depends on, without giving the room itself: build that room,
    // then put the file's values in place again over what the build did.
    bool roomNamed = false;
    for (const char *key : {"CurrentMap", "LevelIndex", "RoomX", "RoomY", "BossFight", "ProgressFlags"})
        roomNamed |= NamedKey(key);
    if (roomNamed && !NamedKey("RoomMap")) {
        LoadRoom();
        ReadStateText(true, error, sizeof error);
    }

    // The frame counter's phases follow it unless the file gives them.
    const struct { const char *key; unsigned char *phase; int mask; } phases[] = {
        {"FramePhase2", &FramePhase2, 1}, {"FramePhase4", &FramePhase4, 3},
        {"FramePhase8", &FramePhase8, 7}, {"FramePhase32", &FramePhase32, 31},
    };
    // With FrameCounter at 45 the phases become 1, 1, 5 and 13.
    for (auto &ph : phases)
        if (!NamedKey(ph.key))
            *ph.phase = FrameCounter & ph.mask;

    // The status bar shows what the file gives, unless it gives the display.
    if (!NamedKey("Layers") && !NamedKey("Sprites")) {
        DrawStatusBar();
        DrawSpellEntry();
    }

    // A track asked for without the fades: that track alone, at once.
    if (NamedKey("CurrentTrack") && !NamedKey("TrackVolume") && !NamedKey("TrackFadeStep")) {
        // Copied first, because CurrentTrack is set to -1 before PlayMusic is called and the
        // file's number would be lost.
        int track = CurrentTrack;
        for (int t = 0; t < TrackCount; t++)
            TrackVolume[t] = TrackFadeStep[t] = 0;
        CurrentTrack = -1;
        PlayMusic(track);
    }
    // Comes last, once the track, volumes and fade steps have their final values, whether from the
    // file or from the block above.
    RestoreMusic();
    StatePending = false;
}
