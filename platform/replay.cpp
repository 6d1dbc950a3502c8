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

static const struct { const char *name; int bit; } KeyNames[] = {
    {"DOWN", 1}, {"LEFT", 2}, {"RIGHT", 4}, {"UP", 8}, {"Z", 16}, {"X", 32},
    {"C", 64}, {"A", 128}, {"S", 256}, {"D", 512}, {"Q", 1024}, {"W", 2048},
    {"ESC", 4096}, {"SPACE", 8192}, {"NONE", 0},
};

static bool ParseWord(const std::string &text, int *word)
{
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
        if (*end || v < 0 || v > 0x0FFFFFFF || std::strlen(digits) > 10)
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
    std::error_code error;
    std::u8string name(file.begin(), file.end());
    if (std::filesystem::is_directory(std::filesystem::path(name), error)) {
        std::fprintf(stderr, "quarrowind: %s: a folder, not a replay\n", file.c_str());
        return false;
    }
    FILE *f = OpenFileUtf8(file.c_str(), "rb");
    if (!f) {
        std::fprintf(stderr, "quarrowind: cannot read the replay %s\n", file.c_str());
        return false;
    }
    std::string text;
    char buf[4096];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, got);
    std::fclose(f);
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        lineNo++;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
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

int ReplayedWord() { return ReplayWord; }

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
        *word = w;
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
    *word = ReplayWord;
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

bool OpenReplays()
{
    if (!Platform.playFile.empty() && !LoadReplay(Platform.playFile))
        return false;
    if (!Platform.recordFile.empty()) {
        RecordFile = OpenFileUtf8(Platform.recordFile.c_str(), "wb");   // the same bytes on every system
        if (!RecordFile) {
            std::fprintf(stderr, "quarrowind: cannot write the replay %s\n", Platform.recordFile.c_str());
            return false;
        }
        std::fprintf(RecordFile, "# quarrowind replay: COUNT WORD per line; every 60 polls the\n"
                                 "# state's hash, and the hashes of the tables that changed\n");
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
