// SPDX-License-Identifier: MIT
// replay.cpp -- replays of button words: the reader of --play with its
// check points, and the recorder of --record.
#include "platform/platform.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

static std::vector<std::pair<long long, int>> ReplayRuns;
static size_t ReplayRun = 0;
static long long ReplayUsed = 0;
static bool ReplayEnded = false;
static int ReplayWord = 0;
static FILE *RecordFile = nullptr;
static int RecordWord = -1;
static long long RecordCount = 0;
static long long PollCount = 0;

// Check points of the replay being played, by poll.
struct ReplayPoint {
    bool hashed = false;
    uint64_t hash = 0;
    std::string vars;
};
static std::map<long long, ReplayPoint> ReplayPoints;

// What the replay's header says: its format (1 when it names none, as
// every replay before format 2), the save record it starts from (-1 when
// it gives none and the folder's save counts, 0 when there was no save),
// and the options it was recorded with.
static int ReplayFormat = 1;
static unsigned char ReplayRecord[ReplayRecordMax];
static int ReplayRecordSize = -1;
static std::string ReplayOptions;
static std::string PreloadedFile;   // read by PreloadReplay, not yet taken by InitKit

// What --record writes into its header.
static unsigned char StartRecord[ReplayRecordMax];
static int StartRecordSize = -1;
static std::string StartOptions;

// A line longer than this is no line of a replay (the longest, a check
// point's list of tables, is a few kilobytes).
static const size_t MaxReplayLine = 65536;

static const struct { const char *name; int bit; } KeyNames[] = {
    {"DOWN", 1}, {"LEFT", 2}, {"RIGHT", 4}, {"UP", 8}, {"Z", 16}, {"X", 32},
    {"C", 64}, {"A", 128}, {"S", 256}, {"D", 512}, {"Q", 1024}, {"W", 2048},
    {"ESC", 4096}, {"SPACE", 8192}, {"NONE", 0},
};

// In format 2, ESC is the Escape key: its button bit and its own bit.
static bool ParseWord(const std::string &text, int *word)
{
    const int highest = ReplayFormat >= 2 ? ReplayEscapeBit | 0x0FFFFFFF : 0x0FFFFFFF;
    if (text.empty())
        return false;
    if (std::isdigit((unsigned char)text[0])) {
        // Decimal, or hex after 0x ("010" is ten, not eight).
        bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
        const char *digits = text.c_str() + (hex ? 2 : 0);
        if (!std::isxdigit((unsigned char)*digits))
            return false;
        char *end = nullptr;
        long long v = std::strtoll(digits, &end, hex ? 16 : 10);
        if (*end || v < 0 || v > highest || std::strlen(digits) > 10)
            return false;
        *word = (int)v;
        return true;
    }
    // Names joined by '+': every part must name a key ("Z+" and "Z++X" do not).
    int w = 0;
    size_t start = 0;
    for (;;) {
        size_t plus = text.find('+', start);
        std::string name = text.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
        for (char &c : name)
            c = (char)std::toupper((unsigned char)c);
        bool found = false;
        for (auto &k : KeyNames)
            if (name == k.name) {
                w |= k.bit;
                if (k.bit == 4096 && ReplayFormat >= 2)
                    w |= ReplayEscapeBit;
                found = true;
            }
        if (!found)
            return false;
        if (plus == std::string::npos)
            break;
        start = plus + 1;
    }
    *word = w;
    return true;
}

// "# hash POLL HEX" or "# vars POLL NAME=HEX ...": 1 when the line is one
// (and well formed), 0 when it is another line, -1 when it is damaged.
static int ReadCheckLine(const std::string &line)
{
    bool hash = line.rfind("# hash ", 0) == 0, vars = line.rfind("# vars ", 0) == 0;
    if (!hash && !vars)
        return 0;
    const char *p = line.c_str() + 7;
    char *end = nullptr;
    long long poll = std::strtoll(p, &end, 10);
    if (end == p || poll < 1 || *end != ' ')
        return -1;
    ReplayPoint &point = ReplayPoints[poll];
    p = end + 1;
    if (vars) {
        point.vars = p;
        return 1;
    }
    if (!std::isxdigit((unsigned char)*p))
        return -1;
    point.hash = std::strtoull(p, &end, 16);
    point.hashed = true;
    while (*end == ' ')
        end++;
    return *end ? -1 : 1;
}

static int HexDigit(char c)
{
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// "# format N", "# save HEX" or "# save none", "# options TEXT": 1 when the
// line is one (and well formed), 0 when it is another line, -1 when it is
// damaged (with *why). Only the header, before the first word, holds them.
static int ReadHeaderLine(const std::string &line, const char **why)
{
    if (line.rfind("# format ", 0) == 0) {
        std::string n = line.substr(9);
        if (n != "1" && n != "2") {
            *why = "the format is not 1 or 2 (a newer program's replay?)";
            return -1;
        }
        ReplayFormat = n[0] - '0';
        return 1;
    }
    if (line.rfind("# save ", 0) == 0) {
        std::string hex = line.substr(7);
        if (hex == "none") {
            ReplayRecordSize = 0;
            return 1;
        }
        if (hex.empty() || hex.size() % 2 || hex.size() > 2 * ReplayRecordMax) {
            *why = "expected # save none, or the save record as up to 88 bytes of hex";
            return -1;
        }
        for (size_t i = 0; i < hex.size(); i += 2) {
            int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
            if (hi < 0 || lo < 0) {
                *why = "expected # save none, or the save record as up to 88 bytes of hex";
                return -1;
            }
            ReplayRecord[i / 2] = (unsigned char)(hi * 16 + lo);
        }
        ReplayRecordSize = (int)hex.size() / 2;
        return 1;
    }
    if (line.rfind("# options ", 0) == 0) {
        ReplayOptions = line.substr(10);
        return 1;
    }
    return 0;
}

// A count of polls: digits only, at most 2^40 (more than four centuries of
// play), so that no sum of counts can overflow.
static const long long MaxReplayCount = 1LL << 40;

static bool ParseCount(const std::string &text, long long *n)
{
    if (text.empty() || text.size() > 16)
        return false;
    long long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    if (v > MaxReplayCount)
        return false;
    *n = v;
    return true;
}

// Reads the replay; false after one line on stderr.
static bool LoadReplay(const std::string &file)
{
    ReplayRuns.clear();
    ReplayPoints.clear();
    ReplayRun = 0;
    ReplayUsed = 0;
    ReplayEnded = false;
    ReplayWord = 0;
    ReplayFormat = 1;
    ReplayRecordSize = -1;
    ReplayOptions.clear();
    std::string text;
    if (!ReadWholeFile(file.c_str(), ReplayFileLimit, text)) {
        if (!std::strcmp(FileReadError(), "a folder, not a file"))
            std::fprintf(stderr, "quarrowind: %s: a folder, not a replay\n", file.c_str());
        else
            std::fprintf(stderr, "quarrowind: cannot read the replay %s: %s\n", file.c_str(), FileReadError());
        return false;
    }
    // Windows editors begin a text with a byte-order mark.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0)
        text.erase(0, 3);
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    bool words = false;   // a word line has been read: the header is over
    while (std::getline(in, line)) {
        lineNo++;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() > MaxReplayLine) {
            std::fprintf(stderr, "quarrowind: %s:%d: not a replay: a line longer than %zu bytes\n", file.c_str(),
                         lineNo, MaxReplayLine);
            return false;
        }
        if (line.find('\0') != std::string::npos) {
            std::fprintf(stderr, "quarrowind: %s:%d: not a replay: it holds a zero byte\n", file.c_str(), lineNo);
            return false;
        }
        const char *why = nullptr;
        int header = ReadHeaderLine(line, &why);
        if (header != 0 && words) {
            std::fprintf(stderr, "quarrowind: %s:%d: a header line after the first button word\n", file.c_str(),
                         lineNo);
            return false;
        }
        if (header < 0) {
            std::fprintf(stderr, "quarrowind: %s:%d: %s\n", file.c_str(), lineNo, why);
            return false;
        }
        if (header > 0)
            continue;
        int check = ReadCheckLine(line);
        if (check < 0) {
            std::fprintf(stderr, "quarrowind: %s:%d: expected # hash POLL HEX or # vars POLL NAME=HEX ...\n",
                         file.c_str(), lineNo);
            return false;
        }
        if (check > 0)
            continue;
        size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.resize(hash);
        std::stringstream ss(line);
        std::string count, word, extra;
        if (!(ss >> count))
            continue;
        int w = 0;
        long long n = 0;
        if (!ParseCount(count, &n)) {
            std::fprintf(stderr, "quarrowind: %s:%d: the count %s is not a number of polls from 0 to %lld\n",
                         file.c_str(), lineNo, count.c_str(), MaxReplayCount);
            return false;
        }
        if (!(ss >> word) || (ss >> extra)) {
            std::fprintf(stderr, "quarrowind: %s:%d: expected COUNT WORD\n", file.c_str(), lineNo);
            return false;
        }
        if (!ParseWord(word, &w)) {
            std::fprintf(stderr, "quarrowind: %s:%d: %s is not a button word: a number, or key names "
                         "joined by +\n", file.c_str(), lineNo, word.c_str());
            return false;
        }
        words = true;
        if (n > 0)
            ReplayRuns.push_back({n, w});
    }
    if (in.bad()) {
        std::fprintf(stderr, "quarrowind: cannot read the replay %s\n", file.c_str());
        return false;
    }
    return true;
}

bool Replaying() { return !Platform.playFile.empty() || Platform.pollSource; }

int ReplayedWord() { return ReplayWord & ~ReplayEscapeBit; }

bool ReplayedEscape()
{
    // A tool's pollSource speaks format 1.
    if (ReplayFormat >= 2 && !Platform.playFile.empty())
        return (ReplayWord & ReplayEscapeBit) != 0;
    return (ReplayWord & 4096) != 0;
}

int ReadReplayWord(int *word)
{
    if (Platform.pollSource && !ReplayEnded) {
        int w = Platform.pollSource();
        if (w < 0) {
            ReplayEnded = true;
            CloseWindowAtReplayEnd();
            return -1;
        }
        ReplayWord = w;
        *word = ReplayedWord();
        return 1;
    }
    if (!Replaying())
        return 0;
    if (ReplayEnded || ReplayRun >= ReplayRuns.size()) {
        ReplayEnded = true;
        CloseWindowAtReplayEnd();
        return -1;
    }
    ReplayWord = ReplayRuns[ReplayRun].second;
    if (++ReplayUsed >= ReplayRuns[ReplayRun].first) {
        ReplayRun++;
        ReplayUsed = 0;
    }
    *word = ReplayedWord();
    return 1;
}

// The first error of a write to the recording, kept for the one line at
// the end: a full disk shows only when the buffer is flushed.
static int RecordErrno = 0;
static bool RecordFailed = false;

static void NoteRecordWrite(int result)
{
    if (result < 0 && RecordErrno == 0)
        RecordErrno = errno ? errno : EIO;
}

static void FlushRecord()
{
    if (RecordFile && RecordCount > 0)
        NoteRecordWrite(std::fprintf(RecordFile, "%lld 0x%X\n", RecordCount, RecordWord));
    RecordCount = 0;
}

void RecordButtonWord(int word)
{
    PollCount++;
    if (!RecordFile)
        return;
    if (IsKeyDown(1))
        word |= ReplayEscapeBit;
    if (word != RecordWord)
        FlushRecord();
    RecordWord = word;
    RecordCount++;
}

long long ButtonPolls() { return PollCount; }

bool RecordingReplay() { return RecordFile != nullptr; }

void RecordStatePoint(long long poll, uint64_t hash, const char *vars)
{
    if (!RecordFile)
        return;
    FlushRecord();
    NoteRecordWrite(std::fprintf(RecordFile, "# hash %lld %016llX\n", poll, (unsigned long long)hash));
    if (vars && *vars)
        NoteRecordWrite(std::fprintf(RecordFile, "# vars %lld %s\n", poll, vars));
}

int ReplayStatePoint(long long poll, uint64_t *hash, const char **vars)
{
    auto it = ReplayPoints.find(poll);
    if (Platform.playFile.empty() || it == ReplayPoints.end() || !it->second.hashed)
        return 0;
    *hash = it->second.hash;
    *vars = it->second.vars.c_str();
    return 1;
}

bool PreloadReplay()
{
    PreloadedFile.clear();
    if (Platform.playFile.empty() || !LoadReplay(Platform.playFile))
        return false;
    PreloadedFile = Platform.playFile;
    return true;
}

int ReplayStartRecord(unsigned char *bytes)
{
    for (int i = 0; i < ReplayRecordSize; i++)
        bytes[i] = ReplayRecord[i];
    return ReplayRecordSize;
}

const char *ReplayStartOptions() { return ReplayOptions.c_str(); }

void SetRecordStart(const unsigned char *bytes, int size, const char *options)
{
    StartRecordSize = size < 0 ? -1 : size > ReplayRecordMax ? ReplayRecordMax : size;
    for (int i = 0; i < StartRecordSize; i++)
        StartRecord[i] = bytes[i];
    StartOptions = options ? options : "";
}

bool OpenReplays()
{
    bool preloaded = !PreloadedFile.empty() && PreloadedFile == Platform.playFile;
    PreloadedFile.clear();
    return Platform.playFile.empty() || preloaded || LoadReplay(Platform.playFile);
}

bool OpenRecording()
{
    if (!Platform.recordFile.empty() && !RecordFile) {
        errno = 0;
        RecordFile = OpenFileUtf8(Platform.recordFile.c_str(), "wb");   // the same bytes on every system
        if (!RecordFile) {
            // Windows says a folder is "Permission denied"; say what it is.
            int error = errno ? errno : EIO;
            std::error_code ec;
            std::u8string name(Platform.recordFile.begin(), Platform.recordFile.end());
            if (std::filesystem::is_directory(std::filesystem::path(name), ec))
                error = EISDIR;
            std::fprintf(stderr, "quarrowind: cannot write the replay %s: %s\n", Platform.recordFile.c_str(),
                         std::strerror(error));
            RecordFailed = true;
            return false;
        }
        std::fprintf(RecordFile, "# quarrowind replay: COUNT WORD per line; every 60 polls the\n"
                                 "# state's hash, and the hashes of the tables that changed.\n"
                                 "# Format 2: 0x10000000 is the Escape key; the save it starts from.\n"
                                 "# format 2\n");
        if (StartRecordSize >= 0) {
            std::fputs("# save ", RecordFile);
            if (StartRecordSize == 0)
                std::fputs("none", RecordFile);
            for (int i = 0; i < StartRecordSize; i++)
                std::fprintf(RecordFile, "%02x", StartRecord[i]);
            std::fputc('\n', RecordFile);
        }
        if (!StartOptions.empty())
            std::fprintf(RecordFile, "# options %s\n", StartOptions.c_str());
    }
    return true;
}

// A recording that did not reach the disk whole is said in one line, and
// from then on every close says false.
bool CloseReplays()
{
    FlushRecord();
    if (!RecordFile)
        return !RecordFailed;
    bool ok = RecordErrno == 0 && !std::ferror(RecordFile);
    errno = 0;
    ok = std::fclose(RecordFile) == 0 && ok;
    RecordFile = nullptr;
    if (ok)
        return !RecordFailed;
    int error = RecordErrno ? RecordErrno : errno ? errno : EIO;
    std::fprintf(stderr, "quarrowind: cannot write the replay %s: %s\n", Platform.recordFile.c_str(),
                 std::strerror(error));
    RecordFailed = true;
    return false;
}
