// SPDX-License-Identifier: MIT
// The game played from its title through the real program, with nothing
// given: tests/replays/firstlevel.txt (a new game through level 1's boss),
// playthrough.txt (the whole game, the ending and the second playthrough's
// start) and gameover.txt (a game lost, saved and continued), all played by
// the pilot of tools/pilots/mkplaythrough, and the ending of boss8.txt
// played on into the second playthrough. Their check points are held by
// LongReplays; here is what they prove.
#include "testutil.h"
#include "progression.h"

#include "actors/actors.h"
#include "display/display.h"
#include "field/field.h"
#include "save/save.h"
#include "screens/screens.h"
#include "sound/sound.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

namespace {

std::string Source(const std::string &file) { return ReadFileText(std::string(QW_SOURCE_DIR) + "/tests/replays/" + file); }

// The poll of a note "# poll N: what" in a replay's header, or -1.
long long Note(const std::string &replay, const std::string &what)
{
    size_t at = replay.find(": " + what + "\n");
    if (at == std::string::npos)
        return -1;
    long long poll = -1;
    std::sscanf(replay.c_str() + replay.rfind("# poll ", at), "# poll %lld", &poll);
    return poll;
}

// The poll and the game's clock of the note "# poll N: level L done at
// H:MM:SS ...", or false.
bool LevelDone(const std::string &replay, int level, long long *poll, std::string *clock)
{
    size_t at = replay.find(": level " + std::to_string(level) + " done at ");
    if (at == std::string::npos)
        return false;
    char time[16] = "";
    std::sscanf(replay.c_str() + replay.rfind("# poll ", at), "# poll %lld: level %*d done at %15s", poll, time);
    *clock = time;
    return true;
}

// The first `polls` polls of a replay, without its check points.
std::string Prefix(const std::string &replay, long long polls)
{
    std::stringstream in(replay), out;
    for (std::string line; polls > 0 && std::getline(in, line);) {
        long long count = 0;
        char word[32] = "";
        if (line[0] == '#' || std::sscanf(line.c_str(), "%lld %31s", &count, word) != 2)
            continue;
        long long take = count < polls ? count : polls;
        out << take << " " << word << "\n";
        polls -= take;
    }
    return out.str();
}

// The room of the level map whose room code is `code`, as x + 8 y; -1 for none.
int LevelRoomOfCode(int code)
{
    for (int r = 0; r < 64; r++)
        if (RoomDescriptors[64 + r].code == code)
            return r;
    return -1;
}

} // namespace

TEST(Playthrough, ANewGameFinishesLevelOne)
{
    std::string replay = Source("firstlevel.txt");
    ASSERT_FALSE(replay.empty()) << "tests/replays/firstlevel.txt is missing";
    EXPECT_TRUE(Source("firstlevel.json").empty()) << "the run starts from the title, not from a state";
    long long entered = Note(replay, "sank into the level"), fight = Note(replay, "the fight starts");
    ASSERT_GT(entered, 0) << "firstlevel.txt has lost its notes";
    ASSERT_GT(fight, entered);
    int status = -1000;

    // Level 1 entered through its opened gate: its start room, its music.
    JsonValue in = RunReplay(MakeWorkDir("playthrough_entered"), Prefix(replay, entered), "", &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(in["CurrentMap"].num(), MapLevel);
    EXPECT_EQ(in["LevelIndex"].num(), 0);
    EXPECT_EQ(in["RoomX"].num(), LevelEntryTable[1][5]);
    EXPECT_EQ(in["RoomY"].num(), LevelEntryTable[1][6]);
    EXPECT_EQ(in["CurrentTrack"].num(), TrackLevel);
    EXPECT_EQ(in["ProgressFlags"][FlagGates].num() & 1, 1);         // the watch house's scroll
    EXPECT_EQ(in["ProgressFlags"][FlagItems].num() >> ItemSpellList & 1, 1);

    // The boss called in its own room with what the level gave.
    JsonValue called = RunReplay(MakeWorkDir("playthrough_called"), Prefix(replay, fight), "", &status);
    ASSERT_EQ(status, 0);
    int hall = LevelRoomOfCode(RoomSummoning + 1);
    ASSERT_GE(hall, 0);
    EXPECT_EQ(called["BossFight"].num(), 1);
    EXPECT_EQ(called["RoomX"].num() + 8 * called["RoomY"].num(), hall);
    EXPECT_EQ(called["ActorKind"][1].num(), KindSwayBody);
    for (int flag : { FlagLevelMaps, FlagBossMarkers, FlagBossRefills, FlagBossCalls })
        EXPECT_EQ(called["ProgressFlags"][flag].num() & 1, 1) << "flag byte " << flag;

    // The whole run: the boss beaten, the next gate learned, its reward taken.
    JsonValue end = RunReplay(MakeWorkDir("playthrough_end"), replay, "", &status);
    ASSERT_EQ(status, 0) << "firstlevel.txt no longer plays as recorded; if the game was changed on "
                            "purpose, make the replays anew with tools/rerecord-replays";
    EXPECT_EQ(end["Loop"].json(), "field");
    EXPECT_EQ(end["CurrentMap"].num(), MapLevel);
    EXPECT_EQ(end["BossFight"].num(), 0);
    EXPECT_EQ(end["ProgressFlags"][FlagLevelRooms + hall / 8].num() >> hall % 8 & 1, 1);
    EXPECT_EQ(end["ProgressFlags"][FlagGates].num() & 3, 3);
    EXPECT_GT(end["PlayerHp"].num(), 0);
    for (int s = 1; s < ActorSlots; s++)
        EXPECT_NE(end["ActorKind"][s].num(), KindGateItem + 1) << "the reward still lies in slot " << s;
}

// The whole game in one run: playthrough.txt, the route of
// tools/pilots/route.h played from the title. At each level's end the
// program holds at least what the progression test's model says the route
// has given by then: every flag it set (the gate opened, the rooms cleared,
// the items and spells), the maxima, the health maximum and the boss
// beaten. The last level ends in the ending; SAVEEND and CONTINUE then
// begin the second playthrough.
TEST(Playthrough, TheWholeRouteHoldsWhatTheModelSays)
{
    std::string replay = Source("playthrough.txt");
    ASSERT_FALSE(replay.empty()) << "tests/replays/playthrough.txt is missing";
    std::vector<LevelHeld> held;
    std::vector<std::string> faults = WalkRoute(Route, RouteSteps, &held);
    ASSERT_TRUE(faults.empty()) << faults[0];
    ASSERT_EQ(held.size(), 8u);
    int status = -1000;
    long long last = 0;
    std::string time;
    for (const LevelHeld &h : held) {
        long long poll = -1;
        ASSERT_TRUE(LevelDone(replay, h.level, &poll, &time))
            << "playthrough.txt has no note of level " << h.level << "'s end";
        ASSERT_GT(poll, last);
        last = poll;
        JsonValue end = RunReplay(MakeWorkDir("playthrough_level" + std::to_string(h.level)), Prefix(replay, poll), "",
                                  &status);
        ASSERT_EQ(status, 0);
        SCOPED_TRACE("at the end of level " + std::to_string(h.level));
        // The last boss's fall runs the ending, the replay's end there
        // closes it, and the defeat goes on to place the reward.
        EXPECT_EQ(end["Loop"].json(), h.level < 8 ? "field" : "ending");
        EXPECT_EQ(end["CurrentMap"].num(), MapLevel);
        EXPECT_EQ(end["LevelIndex"].num(), h.level - 1);
        EXPECT_EQ(end["BossFight"].num(), 0);
        EXPECT_GT(end["PlayerHp"].num(), 0);
        for (int b = 0; b < FlagBytes; b++) {
            int game = (int)end["ProgressFlags"][b].num();
            EXPECT_EQ(game & h.flags[b], h.flags[b]) << "flag byte " << b << ": the program holds " << game
                                                     << ", the model " << (int)h.flags[b];
        }
        int hall = LevelRoomOfCode(RoomSummoning + h.level);
        ASSERT_GE(hall, 0);
        EXPECT_EQ(end["ProgressFlags"][FlagLevelRooms + hall / 8].num() >> hall % 8 & 1, 1) << "the boss beaten";
        for (int e = 0; e < 4; e++)
            EXPECT_GE(end["MagicPointsMax"][e].num(), h.maxMagic[e]) << "element " << e;
        EXPECT_GE(end["PlayerMaxHp"].num(), h.maxHp);
        if (h.level == 8) {
            // the ending's play time is the note's; the reward is the spell item of spell 8
            char clock[16];
            std::snprintf(clock, sizeof clock, "%d:%02d:%02d", (int)end["PlayHours"].num(),
                          (int)end["PlayMinutes"].num(), (int)end["PlaySeconds"].num());
            EXPECT_EQ(clock, time);
            EXPECT_EQ(end["ActorKind"][1].num(), SpellItemKind(8));
            EXPECT_EQ(end["ActorX"][1].num(), 112);
            EXPECT_EQ(end["ActorY"][1].num(), 112);
            EXPECT_EQ(end["ProgressFlags"][FlagGates].num(), 255);
            EXPECT_EQ(end["ProgressFlags"][FlagItems].num() >> ItemFinalStage & 1, 1);
        }
    }

    // SAVEEND after the ending: the title, in the second playthrough's red.
    long long titled = Note(replay, "SAVEEND, the title");
    ASSERT_GT(titled, last) << "playthrough.txt has no note of the title after the ending";
    JsonValue title = RunReplay(MakeWorkDir("playthrough_route_title"), Prefix(replay, titled - 1), "", &status);
    ASSERT_EQ(status, 255);   // the replay's end in the title closes the window
    EXPECT_EQ(title["Loop"].json(), "title");
    EXPECT_EQ(title["ClearedOnce"].num(), 1);
    EXPECT_EQ(title["Layers"][0][0][0].num(), CellFloor + 512);   // the menus' ground, tinted red

    // CONTINUE: the second playthrough from the meadow, with the ending's
    // values and the prompt's hundred, in the save SAVEEND wrote.
    std::string dir = MakeWorkDir("playthrough_route_end");
    JsonValue end = RunReplay(dir, replay, "", &status);
    ASSERT_EQ(status, 0) << "playthrough.txt no longer plays as recorded; if the game was changed on "
                            "purpose, make the replays anew with tools/rerecord-replays";
    EXPECT_EQ(end["Loop"].json(), "field");
    EXPECT_EQ(end["ClearedOnce"].num(), 1);
    EXPECT_EQ(end["CurrentMap"].num(), MapWorld);
    EXPECT_EQ(end["RoomX"].num(), 3);
    EXPECT_EQ(end["RoomY"].num(), 3);
    EXPECT_EQ(end["PlayerMaxHp"].num(), 24);
    EXPECT_EQ(end["TotalExp"].num(), 100);
    for (int k = 0; k < 4; k++)
        EXPECT_EQ(end["MagicPointsMax"][k].num(), 8) << k;
    for (int b = 0; b < FlagBytes; b++)
        EXPECT_EQ(end["ProgressFlags"][b].num(), b == FlagSpells ? 255 : 0) << "flag byte " << b;
    std::string save = ReadFileText(dir + "/qdww.sav");
    ASSERT_EQ(save.size(), (size_t)SaveRecordSize);
    EXPECT_EQ((unsigned char)save[0] | (unsigned char)save[1] << 8, 100);

    // The README's time to beat is the route's, on the game's clock.
    std::string readme = ReadFileText(std::string(QW_SOURCE_DIR) + "/README.md");
    EXPECT_NE(readme.find("**" + time + "**"), std::string::npos) << "README.md does not give the route's time " << time;
}

TEST(Playthrough, AGameOverIsSavedAndContinued)
{
    std::string replay = Source("gameover.txt");
    ASSERT_FALSE(replay.empty()) << "tests/replays/gameover.txt is missing";
    long long over = Note(replay, "game over");
    ASSERT_GT(over, 0) << "gameover.txt has lost its notes";
    int status = -1000;

    // Run down by the start room's walkers: the game over and its lament.
    JsonValue lost = RunReplay(MakeWorkDir("playthrough_lost"), Prefix(replay, over), "", &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(lost["Loop"].json(), "gameover");
    EXPECT_LE(lost["PlayerHp"].num(), 0);
    EXPECT_EQ(lost["CurrentTrack"].num(), TrackGameOver);

    // SAVEEND, the title, CONTINUE: the saved game goes on with the game
    // over's 500 and the prompt's 100.
    std::string dir = MakeWorkDir("playthrough_continued");
    JsonValue end = RunReplay(dir, replay, "", &status);
    ASSERT_EQ(status, 0) << "gameover.txt no longer plays as recorded; if the game was changed on "
                            "purpose, make the replays anew with tools/rerecord-replays";
    EXPECT_EQ(end["Loop"].json(), "field");
    EXPECT_EQ(end["TotalExp"].num(), 600);
    EXPECT_EQ(end["PlayerHp"].num(), end["PlayerMaxHp"].num());
    EXPECT_EQ(end["CurrentMap"].num(), MapWorld);
    EXPECT_EQ(end["RoomX"].num(), 3);
    EXPECT_EQ(end["RoomY"].num(), 3);
    std::string save = ReadFileText(dir + "/qdww.sav");
    ASSERT_EQ(save.size(), (size_t)SaveRecordSize);
    EXPECT_EQ((unsigned char)save[0] | (unsigned char)save[1] << 8, 600);
}

// The ending through the real program (boss8.txt ends in the title after
// SAVEEND), then CONTINUE: the second playthrough's values, and its menus
// in red, seen on the title and on the prompt of ENDGAME.
TEST(Playthrough, TheEndingLeadsIntoTheSecondPlaythrough)
{
    std::string state = Source("boss8.json"), replay = Source("boss8.txt");
    ASSERT_FALSE(state.empty());
    ASSERT_FALSE(replay.empty());
    const int red = CellFloor + 512;   // the menus' ground with the red-tint bit
    auto allRed = [&](const JsonValue &s) {
        for (int r = 0; r < 32; r++)
            for (int c = 0; c < 32; c++)
                if (s["Layers"][0][r][c].num() != red)
                    return false;
        return true;
    };
    int status = -1000;

    // The title after the ending: the red ground, the cursor on CONTINUE.
    std::string dir = MakeWorkDir("playthrough_title");
    WriteFileText(dir + "/start.json", state);
    JsonValue title = RunReplay(dir, replay + "1 NONE\n1 NONE\n", "--load-state start.json", &status);
    EXPECT_EQ(title["Loop"].json(), "title");
    EXPECT_EQ(title["ClearedOnce"].num(), 1);
    EXPECT_TRUE(allRed(title));
    EXPECT_EQ(title["Sprites"][CursorSprite][0].num(), CellTitleCursor);
    EXPECT_EQ(title["Sprites"][CursorSprite][2].num(), 72 + 16);

    // CONTINUE, a second in the meadow, MENU, ENDGAME: the prompt asks.
    dir = MakeWorkDir("playthrough_second");
    WriteFileText(dir + "/start.json", state);
    JsonValue second = RunReplay(dir, replay + "1 NONE\n1 Z\n75 NONE\n1 A\n30 NONE\n1 DOWN\n1 NONE\n1 Z\n5 NONE\n",
                                 "--load-state start.json", &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(second["Loop"].json(), "prompt");
    EXPECT_TRUE(allRed(second));
    EXPECT_EQ(second["CurrentMap"].num(), MapWorld);
    EXPECT_EQ(second["RoomX"].num(), 3);
    EXPECT_EQ(second["RoomY"].num(), 3);
    EXPECT_EQ(second["PlayerMaxHp"].num(), 24);
    EXPECT_EQ(second["PlayerHp"].num(), 24);
    EXPECT_EQ(second["TotalExp"].num(), 100);   // the prompt's hundred, saved by SAVEEND
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(second["MagicPointsMax"][k].num(), 8) << k;
        EXPECT_EQ(second["MagicPoints"][k].num(), 8) << k;
    }
    for (int b = 0; b < FlagBytes; b++)
        EXPECT_EQ(second["ProgressFlags"][b].num(), b == FlagSpells ? 255 : 0) << "flag byte " << b;
}
