// SPDX-License-Identifier: MIT
// test_close.cpp -- the window closed (the replay used up, or the frame
// limit reached) inside every blocking sequence the game has: the program
// ends with the status of that place (-1 from the title and the key
// configuration, 0 anywhere else), and writes nothing it was not asked for. The save file is only ever written by SAVEEND.
#include "savefile.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;

const std::string SoakStates = QW_SOURCE_DIR "/tests/soak/";
const std::string GameOverState = SoakStates + "gameover.json";   // health 0: the first frame ends the game
const std::string Level1State = SoakStates + "level1.json";       // over level 1's open entrance
// The hero on a room whose block (7, 5) is a chasm (code 15), alone: the
// file gives the room's blocks, so no room of the game's is needed.
std::string ChasmState()
{
    std::string map;
    for (int b = 0; b < 256; b++)
        map += std::string(b ? ", " : "") + (b == 5 * 16 + 7 ? "15" : "0");
    return R"({"RoomMap": [)" + map + R"(], "ActorKind": [0, 255, 255, 255, 255, 255, 255, 255, 255],)"
           R"( "ActorX": [104, 0, 0, 0, 0, 0, 0, 0, 0], "ActorY": [72, 0, 0, 0, 0, 0, 0, 0, 0]})";
}

// The game over runs 25 polls before it waits for a button; the prompt's
// presses need a poll with nothing held before them.
const std::string ToPrompt = "1 NONE\n30 Z\n1 NONE\n";

// A boss replay of tests/replays: its first `polls` polls, without the
// check points (a cut replay would not reach them), and the polls of its
// "# fight START END" line.
struct BossReplay {
    std::string state;
    long long start = 0, end = 0;
    std::string Cut(long long polls) const
    {
        std::string out, line;
        std::stringstream in(text);
        long long taken = 0;
        while (std::getline(in, line) && taken < polls) {
            long long count = 0;
            char word[64];
            if (line.empty() || line[0] == '#' || std::sscanf(line.c_str(), "%lld %63s", &count, word) != 2)
                continue;
            count = std::min(count, polls - taken);
            out += std::to_string(count) + " " + word + "\n";
            taken += count;
        }
        return out;
    }
    std::string text;
};

BossReplay Boss(int n)
{
    BossReplay b;
    std::string base = QW_SOURCE_DIR "/tests/replays/boss" + std::to_string(n);
    b.state = ReadFileText(base + ".json");
    b.text = ReadFileText(base + ".txt");
    size_t at = b.text.find("# fight ");
    if (at != std::string::npos)
        std::sscanf(b.text.c_str() + at, "# fight %lld %lld", &b.start, &b.end);
    return b;
}

std::set<std::string> FilesIn(const std::string &dir)
{
    std::set<std::string> names;
    for (const auto &e : fs::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

TEST(ClosePaths, EveryBlockingSequenceEndsWithItsStatusAndWritesNothing)
{
    BossReplay boss1 = Boss(1), boss8 = Boss(8);
    ASSERT_GT(boss1.start, 0) << "tests/replays/boss1.txt has no fight line";
    ASSERT_GT(boss8.end, 0) << "tests/replays/boss8.txt has no fight line";
    // ROCKCRUSH (up, right, down, left) shakes the screen.
    const std::string RockCrushState =
        R"({"MagicPoints": [9, 9, 9, 9], "MagicPointsMax": [9, 9, 9, 9], "ProgressFlags": [0, 0, 0, 0, 0, 0, )"
        R"(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 64, 0, 0, 0, 255, 0, 0, 0, 0]})";
    const struct Case {
        const char *name;
        std::string state;      // a state file, or empty: the title
        std::string replay;
        const char *frames;     // a frame limit, or empty: the replay's end
        const char *loop;       // where the window closed
        int status;
    } cases[] = {
        {"title_pause", "", "3 NONE\n", "7", "title", 255},
        {"title_menu", "", "3 NONE\n", "", "title", 255},
        // From CONTINUE (a game is saved) to KEYCONFIG, and X given to SHOT.
        {"keyconfig", "", "1 NONE\n1 DOWN\n1 NONE\n1 Z\n1 NONE\n1 X\n2 NONE\n", "", "keyconfig", 255},
        {"gameover_spin", GameOverState, "5 NONE\n", "20", "gameover", 0},
        {"gameover_wait", GameOverState, "1 NONE\n", "", "gameover", 0},
        {"prompt_on_saveend", GameOverState, ToPrompt + "1 UP\n2 NONE\n", "", "prompt", 0},
        {"prompt_on_quit", GameOverState, ToPrompt + "1 DOWN\n2 NONE\n", "", "prompt", 0},
        {"level_entry", Level1State, "60 NONE\n", "10", "levelentry", 0},
        {"chasm", ChasmState(), "5 NONE\n", "", "chasm", 0},
        {"field", "", "1 NONE\n1 Z\n10 RIGHT\n", "", "field", 0},
        {"pause", SoakStates + "world.json", "1 NONE\n1 A\n2 NONE\n", "", "pause", 0},
        {"shake", RockCrushState, "1 NONE\n1 C\n1 C+UP\n1 C\n1 C+RIGHT\n1 C\n1 C+DOWN\n1 C\n1 C+LEFT\n1 C\n1 C+Z\n3 NONE\n",
         "", "shake", 0},
        // CALLBOSS flashes the screen for 60 polls, just before the poll the
        // replay's header names as the fight's start.
        {"flash", boss1.state, boss1.Cut(boss1.start - 10), "", "flash", 0},
        // The eighth boss falls, the screen flashes for 40 polls, then the ending.
        {"ending", boss8.state, boss8.Cut(boss8.end + 41), "", "ending", 0},
    };
    for (const Case &c : cases) {
        std::string dir = MakeWorkDir("close_" + std::string(c.name));
        SaveBytes old = SavedNewGame();
        old.Set(&SavedMaxHp, 44).Set(&SavedTotalExp, 777);
        WriteFileText(dir + "/qdww.sav", old.bytes);
        std::string options = "--headless --play replay.txt --save-to qdww.sav --dump-state state.json";
        if (!c.state.empty()) {
            WriteFileText(dir + "/start.json", c.state[0] == '{' ? c.state : ReadFileText(c.state));
            options += " --load-state start.json";
        }
        if (*c.frames)
            options += std::string(" --frames ") + c.frames;
        WriteFileText(dir + "/replay.txt", c.replay);
        std::set<std::string> before = FilesIn(dir);

        EXPECT_EQ(RunProgram(dir, options), c.status) << c.name;
        EXPECT_EQ(ReadFileText(dir + "/stderr.txt"), "") << c.name;
        JsonValue s = ReadDump(dir + "/state.json");
        EXPECT_EQ(s["Loop"].json(), c.loop) << c.name;
        EXPECT_EQ(s["ExitStatus"].num(), c.status == 255 ? -1 : 0) << c.name;
        EXPECT_EQ(ReadFileText(dir + "/qdww.sav"), old.bytes) << c.name << ": the save was written";
        std::set<std::string> after = FilesIn(dir);
        for (const char *asked : {"state.json", "stdout.txt", "stderr.txt"})
            after.erase(asked);
        EXPECT_EQ(after, before) << c.name << ": files came or went";
    }
}

// SAVEEND, then the window closed on the title: the one write there is.
TEST(ClosePaths, SaveEndIsTheOneWriteAndItIsWhole)
{
    std::string dir = MakeWorkDir("close_after_saveend");
    SaveBytes old = SavedNewGame();
    old.Set(&SavedMaxHp, 44).Set(&SavedTotalExp, 777);
    WriteFileText(dir + "/qdww.sav", old.bytes);
    WriteFileText(dir + "/start.json", ReadFileText(GameOverState));
    WriteFileText(dir + "/replay.txt", ToPrompt + "1 UP+Z\n3 NONE\n");
    EXPECT_EQ(RunProgram(dir, "--headless --play replay.txt --save-to qdww.sav --load-state start.json --dump-state state.json"), 255);
    EXPECT_EQ(ReadDump(dir + "/state.json")["Loop"].json(), "title");
    SaveBytes now;
    now.bytes = ReadFileText(dir + "/qdww.sav");
    ASSERT_EQ(now.bytes.size(), 88u);
    EXPECT_EQ(now.Get(&SavedTotalExp), 600) << "the new game's score with the game over's 500 and the prompt's 100";
    EXPECT_EQ(now.Get(&SavedMaxHp), 32);
    EXPECT_EQ(now.Get(&SavedFormatMark), 101);
    EXPECT_FALSE(fs::exists(dir + "/qdww.sav.tmp"));
}

// A SAVEEND that cannot write says so, on the screen and in one line, and
// the prompt stays for another choice: here QUIT, which leads to the title.
// What stood in the way is the player's and stays.
TEST(ClosePaths, ASaveThatCannotBeWrittenIsSaidAndThePlayerChoosesAgain)
{
    std::string dir = MakeWorkDir("close_save_fails");
    fs::create_directory(dir + "/qdww.sav");
    WriteFileText(dir + "/start.json", ReadFileText(GameOverState));
    const struct { const char *then; int status; const char *loop; } cases[] = {
        {"3 NONE\n", 0, "prompt"},                    // the window closes in the prompt: the field ends
        {"1 NONE\n1 DOWN+Z\n3 NONE\n", 255, "title"},  // QUIT after all
    };
    for (auto c : cases) {
        WriteFileText(dir + "/replay.txt", ToPrompt + "1 UP+Z\n" + c.then);
        EXPECT_EQ(RunProgram(dir, "--headless --play replay.txt --save-to qdww.sav --load-state start.json "
                                  "--dump-state state.json"),
                  c.status) << c.then;
        std::vector<std::string> said;
        std::istringstream text(ReadFileText(dir + "/stderr.txt"));
        for (std::string line; std::getline(text, line);)
            said.push_back(line.substr(0, line.find('\r')));   // Windows' text-mode line ends
        const std::string unread = "quarrowind: cannot read the save file qdww.sav: a folder, not a file; it is left as it is";
        ASSERT_EQ(said.size(), c.loop == std::string("title") ? 3u : 2u) << c.then;
        EXPECT_EQ(said[0], unread);
        EXPECT_EQ(said[1].rfind("quarrowind: cannot save to qdww.sav: ", 0), 0u) << said[1];   // the system's words
        if (said.size() > 2) {
            EXPECT_EQ(said[2], unread);
        }
        JsonValue s = ReadDump(dir + "/state.json");
        EXPECT_EQ(s["Loop"].json(), c.loop) << c.then;
        EXPECT_TRUE(fs::is_directory(dir + "/qdww.sav")) << "what stood in the way is not ours to remove";
    }
}

} // namespace
