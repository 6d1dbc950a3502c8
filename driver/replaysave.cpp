// SPDX-License-Identifier: MIT
// replaysave.cpp -- the save file a run plays with. A replay never reads or
// writes the player's save: it starts from the record its header carries
// (a replay of format 1 carries none: a copy of the folder's save then) in
// a scratch file of its own, or in the file --save-to names, which tests
// read afterwards. --record notes the record its run starts from, so that
// its replay plays the same in any folder on any machine.
#include "driver/driver.h"

#include "platform/platform.h"
#include "save/save.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

static std::string SaveTarget;    // what SaveFileName points at, when not the folder's
static std::string Scratch;       // our own file, removed when the run ends

// The record in `name`: its size (a short file is a short record); 0 when
// there is none to read, which plays as no save.
static int ReadRecord(const char *name, unsigned char *bytes)
{
    long n = ReadFileStart(name, bytes, ReplayRecordMax);
    return n < 0 ? 0 : (int)n;
}

// Puts the record in place; size 0 leaves no file, as on a first start.
static bool WriteRecord(const char *name, const unsigned char *bytes, int size)
{
    if (size == 0) {
        std::error_code error;
        std::u8string u(name, name + std::strlen(name));
        std::filesystem::remove(std::filesystem::path(u), error);
        return !error;
    }
    FILE *f = OpenFileUtf8(name, "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(bytes, 1, (size_t)size, f) == (size_t)size;
    return std::fclose(f) == 0 && ok;
}

int PrepareRunSave(const char *saveTo, bool fromStateFile)
{
    bool playing = !Platform.playFile.empty();
    if (playing && !PreloadReplay())
        return -1;
    unsigned char start[ReplayRecordMax];
    int size = playing ? ReplayStartRecord(start) : -1;
    // A replay that says how it began, begun otherwise, cannot follow itself.
    bool recordedFromState = std::strstr(ReplayStartOptions(), "--load-state") != nullptr;
    if (size >= 0 && recordedFromState != fromStateFile)
        std::fprintf(stderr, "quarrowind: %s was recorded %s; played %s it will not follow the recording\n",
                     Platform.playFile.c_str(), recordedFromState ? "from a state file (--load-state)" : "from the title",
                     fromStateFile ? "from a state file" : "from the title");
    if (saveTo && !playing) {
        SaveTarget = saveTo;
        SaveFileName = SaveTarget.c_str();
    }
    if (size < 0)
        size = ReadRecord(SaveFileName, start);   // the folder's save, or the file named
    if (!Platform.recordFile.empty())
        SetRecordStart(start, size, fromStateFile ? "--load-state" : "");
    if (!playing)
        return 0;

    if (saveTo) {
        SaveTarget = saveTo;
    } else if (MakeScratchFile(&Scratch)) {
        SaveTarget = Scratch;
    } else {
        std::fprintf(stderr, "quarrowind: cannot make a scratch file for the replay's save: %s\n",
                     std::strerror(errno));
        return -1;
    }
    // Where the replay and its own save file are one file, it stays as it is.
    std::error_code error;
    std::u8string a(SaveTarget.begin(), SaveTarget.end());
    std::u8string b(SaveFileName, SaveFileName + std::strlen(SaveFileName));
    bool same = std::filesystem::equivalent(std::filesystem::path(a), std::filesystem::path(b), error);
    if (!same && !WriteRecord(SaveTarget.c_str(), start, size)) {
        std::fprintf(stderr, "quarrowind: cannot write the replay's save %s: %s\n", SaveTarget.c_str(),
                     std::strerror(errno));
        return -1;
    }
    SaveFileName = SaveTarget.c_str();
    return 0;
}

void EndRunSave()
{
    if (Scratch.empty())
        return;
    unsigned char none[1] = {0};
    WriteRecord(Scratch.c_str(), none, 0);
    Scratch.clear();
}
