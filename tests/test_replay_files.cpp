// SPDX-License-Identifier: MIT
// test_replay_files.cpp -- replays as files that travel: they carry the save
// they start from, never touch the save of the folder they are played in,
// and read the same with any line ends; state files alike.
#include "save/save.h"
#include "savefile.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

const std::string GameOver = QW_SOURCE_DIR "/tests/replays/gameover.txt";

// The names of the folder's files, but the data folder and the program's
// own output files.
std::vector<std::string> FolderFiles(const std::string &dir)
{
    std::vector<std::string> names;
    for (auto &e : fs::directory_iterator(dir)) {
        std::string n = e.path().filename().string();
        if (n != "qddat" && n != "stdout.txt" && n != "stderr.txt" && n.rfind("state", 0) != 0)
            names.push_back(n);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// gameover.txt ends in SAVEEND and CONTINUE: a replay that writes the save
// and reads it back. Played twice in one folder it must play the same, and
// whatever save the folder held stays byte for byte.
TEST(ReplaySaves, AReplayNeverReadsBackOrWritesThePlayersSave)
{
    SaveBytes played = SavedNewGame();
    played.Set(&SavedTotalExp, 4321).Set(&SavedMaxHp, 60);
    const struct {
        const char *name;
        std::string save;   // the folder's save; empty: none
    } cases[] = {{"no save", ""}, {"a saved game", played.bytes}};
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string dir = MakeWorkDir("replaysave_untouched");
        if (!c.save.empty())
            WriteFileText(dir + "/qdww.sav", c.save);
        WriteFileText(dir + "/replay.txt", ReadFileText(GameOver));
        std::vector<std::string> before = FolderFiles(dir);
        for (int run = 0; run < 2; run++) {
            // With a saved game the recorded check points cannot hold (it
            // was recorded with none); without, they must, both times.
            int status = RunProgram(dir, "--headless --play replay.txt --dump-state state.json");
            if (c.save.empty()) {
                EXPECT_EQ(status, 0) << "run " << run << ": " << ReadFileText(dir + "/stderr.txt");
            }
            EXPECT_EQ(FolderFiles(dir), before) << "run " << run;
            if (c.save.empty()) {
                EXPECT_FALSE(fs::exists(dir + "/qdww.sav"));
            } else {
                EXPECT_EQ(ReadFileText(dir + "/qdww.sav"), c.save);
            }
        }
    }
}

// --save-to names where the replay's saves go, for a test to read.
TEST(ReplaySaves, SaveToKeepsWhatTheReplaySaved)
{
    std::string dir = MakeWorkDir("replaysave_saveto");
    WriteFileText(dir + "/replay.txt", ReadFileText(GameOver));
    ASSERT_EQ(RunProgram(dir, "--headless --play replay.txt --save-to out.sav"), 0)
        << ReadFileText(dir + "/stderr.txt");
    std::string save = ReadFileText(dir + "/out.sav");
    ASSERT_EQ(save.size(), (size_t)SaveRecordSize);
    SaveBytes b;
    b.bytes = save;
    EXPECT_EQ(b.Get(&SavedTotalExp), 600);   // the game over's 500 and the prompt's 100
    EXPECT_FALSE(fs::exists(dir + "/qdww.sav"));
}

// A recording carries the record it started from: played in a folder with
// another save (or none), it plays as it was recorded, and its own SAVEEND
// lands in neither folder's save.
TEST(ReplaySaves, ARecordingPlaysTheSameInAnotherFolder)
{
    SaveBytes mine = SavedNewGame();
    mine.Set(&SavedTotalExp, 4321).Set(&SavedMaxHp, 60).Set(&SavedMagicPointsMax, 5, 2);
    SaveBytes theirs = SavedNewGame();
    theirs.Set(&SavedTotalExp, 7).Set(&SavedMaxHp, 40).Set(&KeyShot, 1024);
    std::string a = MakeWorkDir("replaysave_recorded_here"), b = MakeWorkDir("replaysave_played_there");
    WriteFileText(a + "/qdww.sav", mine.bytes);
    // CONTINUE (where the title's cursor starts when there is a save), some
    // walking: the saved game's values are in play.
    WriteFileText(a + "/in.txt", "70 NONE\n1 Z\n40 NONE\n30 RIGHT\n");
    ASSERT_EQ(RunProgram(a, "--headless --play in.txt --record rec.txt --dump-state state-a.json"), 0);
    std::string rec = ReadFileText(a + "/rec.txt");
    EXPECT_NE(rec.find("# format 2\n"), std::string::npos);
    std::string hex;
    for (unsigned char ch : mine.bytes) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", ch);
        hex += two;
    }
    EXPECT_NE(rec.find("# save " + hex + "\n"), std::string::npos) << rec.substr(0, 600);
    JsonValue here = ReadDump(a + "/state-a.json");
    EXPECT_EQ(here["TotalExp"].num(), 4321);

    for (const std::string &save : {theirs.bytes, std::string()}) {
        fs::remove(b + "/qdww.sav");
        if (!save.empty())
            WriteFileText(b + "/qdww.sav", save);
        WriteFileText(b + "/rec.txt", rec);
        ASSERT_EQ(RunProgram(b, "--headless --play rec.txt --dump-state state-b.json"), 0)
            << ReadFileText(b + "/stderr.txt");
        JsonValue there = ReadDump(b + "/state-b.json");
        for (const char *key : {"TotalExp", "PlayerMaxHp", "MagicPointsMax", "ActorX", "PresentCounter", "Loop"})
            EXPECT_EQ(here[key].json(), there[key].json()) << key;
        EXPECT_EQ(fs::exists(b + "/qdww.sav"), !save.empty());
        if (!save.empty()) {
            EXPECT_EQ(ReadFileText(b + "/qdww.sav"), save);
        }
    }
    EXPECT_EQ(ReadFileText(a + "/qdww.sav"), mine.bytes);
}

// What a Windows editor or a mail leaves of a replay or a state file reads
// as the file itself; what no text holds is refused with the one line and
// the status of a bad file of its kind.
TEST(ReplayFiles, LineEndsAndAByteOrderMarkReadAsTheFileDamageIsRefused)
{
    std::string dir = MakeWorkDir("replayfiles_text");
    // With check points, whose hex a stray CR would end badly.
    const std::string replay = ReadFileText(GameOver);
    const std::string state = ReadFileText(QW_SOURCE_DIR "/tests/soak/world.json");
    auto crlf = [](std::string s) {
        std::string out;
        for (char ch : s)
            out += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
        return out;
    };
    const std::string bom = "\xEF\xBB\xBF";
    const std::string longLine = "# " + std::string(1 << 20, 'x') + "\n";
    std::string nul = replay;
    nul.insert(nul.find("# hash 120"), std::string("# \0\n", 4));
    std::string stateNul = state;
    stateNul.insert(1, std::string("\0", 1));
    std::string stateLong = state;
    stateLong.insert(1, std::string(1 << 20, ' '));

    const struct {
        const char *name;
        bool isReplay;
        std::string text;
        int status;            // as the plain LF file's (0), or a refusal's
        const char *message;   // in the one line of a refused file
    } cases[] = {
        {"replay LF", true, replay, 0, ""},
        {"replay CRLF", true, crlf(replay), 0, ""},
        {"replay BOM", true, bom + replay, 0, ""},
        {"replay BOM CRLF", true, bom + crlf(replay), 0, ""},
        {"replay NUL", true, nul, 255, "a zero byte"},
        {"replay 1 MB line", true, longLine + replay, 255, "a line longer than"},
        {"state LF", false, state, 0, ""},
        {"state CRLF", false, crlf(state), 0, ""},
        {"state BOM", false, bom + state, 0, ""},
        {"state NUL", false, stateNul, 2, "a zero byte"},
        {"state 1 MB line", false, stateLong, 2, "a line longer than"},
    };
    std::string plainReplay, plainState;
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileText(dir + "/in.txt", c.text);
        fs::remove(dir + "/out.json");
        std::string args = c.isReplay ? "--headless --play in.txt --dump-state out.json"
                                      : "--headless --frames 30 --load-state in.txt --dump-state out.json";
        int status = RunProgram(dir, args);
        std::string err = ReadFileText(dir + "/stderr.txt");
        EXPECT_EQ(status, c.status) << err;
        if (c.status != 0) {
            EXPECT_NE(err.find(c.message), std::string::npos) << err;
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
            continue;
        }
        EXPECT_EQ(err, "");
        JsonValue end = ReadDump(dir + "/out.json");
        std::string &plain = c.isReplay ? plainReplay : plainState;
        std::string now = end["PresentCounter"].json().dump() + end["HeldWord"].json().dump() +
                          end["ActorX"].json().dump() + end["Loop"].json().dump();
        if (plain.empty())
            plain = now;
        EXPECT_EQ(now, plain);
    }
}

} // namespace
