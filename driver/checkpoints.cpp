// SPDX-License-Identifier: MIT
// checkpoints.cpp -- the state's hash, and the replays' check points: every
// 60 polls a recording notes the hash and the hashes of the tables that
// changed; a replay played back is held against them, and the first poll
// where the run differs is named.
#include "driver/driver.h"

#include "platform/platform.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

const int CheckInterval = 60;   // polls between two check points of a recording

static uint64_t Fnv(uint64_t h, const void *data, size_t n)
{
    const unsigned char *b = (const unsigned char *)data;
    for (size_t i = 0; i < n; i++)
        h = (h ^ b[i]) * 1099511628211ULL;
    return h;
}

const uint64_t FnvStart = 14695981039346656037ULL;

// The name, then every element as four little-endian bytes.
static uint64_t HashVar(uint64_t h, const StateVar &v)
{
    h = Fnv(h, v.name, std::strlen(v.name) + 1);
    for (int e = 0, n = Elements(v); e < n; e++) {
        uint32_t x = (uint32_t)Get(v, e);
        unsigned char b[4] = {(unsigned char)x, (unsigned char)(x >> 8), (unsigned char)(x >> 16),
                              (unsigned char)(x >> 24)};
        h = Fnv(h, b, 4);
    }
    return h;
}

uint64_t StateHash()
{
    uint64_t h = FnvStart;
    for (int i = 0, vars = StateVarCount(); i < vars; i++)
        if (Hashed(StateVarAt(i)))
            h = HashVar(h, StateVarAt(i));
    return h;
}

static uint32_t VarHash(const StateVar &v)
{
    uint64_t h = HashVar(FnvStart, v);
    return (uint32_t)(h ^ (h >> 32));
}

static uint32_t RecordedHash[MaxStateVars];   // what this run has written last
static bool Recorded[MaxStateVars];
static uint32_t PlayedHash[MaxStateVars];     // what the replay says, as far as it has been read
static bool Played[MaxStateVars];
static char GoneNames[512];                   // names the replay gives that the game no longer has
static char VarsLine[16384];
static long long LastPoint;

// Takes the replay's "NAME=HEX ..." into PlayedHash.
static void ReadPlayedHashes(const char *text)
{
    while (*text) {
        while (*text == ' ')
            text++;
        const char *eq = std::strchr(text, '=');
        const char *end = std::strchr(text, ' ');
        if (!end)
            end = text + std::strlen(text);
        if (!eq || eq > end)
            break;
        int i = FindStateVar(text, (size_t)(eq - text));
        if (i >= 0) {
            PlayedHash[i] = (uint32_t)std::strtoul(eq + 1, nullptr, 16);
            Played[i] = true;
        } else if (std::strlen(GoneNames) + (size_t)(eq - text) + 2 < sizeof GoneNames) {
            std::strncat(GoneNames, " ", 2);
            std::strncat(GoneNames, text, (size_t)(eq - text));
        }
        text = end;
    }
}

static void ReportDifference(long long poll)
{
    std::string names;
    bool tables = false;   // the replay gave any table's hash
    for (int i = 0, vars = StateVarCount(); i < vars; i++)
        tables |= Played[i];
    for (int i = 0, vars = StateVarCount(); i < vars; i++) {
        const StateVar &v = StateVarAt(i);
        if (!Hashed(v))
            continue;
        if (!Played[i] && tables)
            names += std::string(" ") + v.name + " (not in the recording)";
        else if (PlayedHash[i] != VarHash(v))
            names += std::string(" ") + v.name;
    }
    if (*GoneNames)
        names += std::string(" (the recording also has:") + GoneNames + ")";
    // Every table as recorded, and still the state's hash differs: the
    // hash line is not what the recording wrote there.
    if (names.empty() && tables)
        names = " every table's hash is as recorded, but not the state's on the # hash line: an edited line?";
    if (names.empty())
        names = " (the replay holds no hashes of the tables)";
    std::fprintf(stderr, "quarrowind: %s: poll %lld differs from the recording:%s\n",
                 Platform.playFile.c_str(), poll, names.c_str());
    std::exit(EndRun(3));
}

void CheckStatePoint()
{
    long long poll = ButtonPolls();
    if (poll <= 0 || poll == LastPoint)
        return;
    uint64_t want = 0;
    const char *vars = "";
    bool check = ReplayStatePoint(poll, &want, &vars) == 1;
    bool record = RecordingReplay() && poll % CheckInterval == 0;
    if (!check && !record)
        return;
    LastPoint = poll;
    if (record) {
        size_t used = 0;
        VarsLine[0] = 0;
        for (int i = 0, vars = StateVarCount(); i < vars; i++) {
            const StateVar &v = StateVarAt(i);
            if (!Hashed(v))
                continue;
            uint32_t h = VarHash(v);
            if (Recorded[i] && RecordedHash[i] == h)
                continue;
            Recorded[i] = true;
            RecordedHash[i] = h;
            int n = std::snprintf(VarsLine + used, sizeof VarsLine - used, "%s%s=%08X",
                                  used ? " " : "", v.name, (unsigned)h);
            if (n > 0 && used + (size_t)n < sizeof VarsLine)
                used += (size_t)n;
            VarsLine[used] = 0;   // an entry that did not fit is left out whole
        }
        RecordStatePoint(poll, StateHash(), VarsLine);
    }
    if (check) {
        ReadPlayedHashes(vars);
        if (StateHash() != want)
            ReportDifference(poll);
    }
}
