// SPDX-License-Identifier: MIT
// The eight boss fights through the real program. Each starts from a state
// file in its level's summoning room (tests/replays/bossN.json) and plays a
// replay that tools/pilots/mkbossreplays made: CALLBOSS, the fight to the boss's
// fall, and after the eighth the ending and SAVEEND. The replays hold check
// points, so a change in how any fight runs shows at once.
#include "savefile.h"
#include "testutil.h"

#include "actors/actors.h"
#include "field/field.h"
#include "save/save.h"
#include "sound/sound.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct BossReplay {
    std::string state, replay;
    long long fightStart = -1, fightEnd = -1;   // from the replay's header
};

BossReplay Load(int n)
{
    BossReplay r;
    std::string base = std::string(QW_SOURCE_DIR) + "/tests/replays/boss" + std::to_string(n);
    r.state = ReadFileText(base + ".json");
    r.replay = ReadFileText(base + ".txt");
    size_t at = r.replay.find("# fight ");
    if (at != std::string::npos)
        std::sscanf(r.replay.c_str() + at, "# fight %lld %lld", &r.fightStart, &r.fightEnd);
    return r;
}

// The first `polls` polls of a replay, without its check points.
std::string Prefix(const std::string &replay, long long polls)
{
    std::stringstream in(replay), out;
    std::string line;
    while (polls > 0 && std::getline(in, line)) {
        line = line.substr(0, line.find('#'));
        long long count;
        std::string word;
        std::stringstream ss(line);
        if (!(ss >> count >> word))
            continue;
        long long take = count < polls ? count : polls;
        out << take << " " << word << "\n";
        polls -= take;
    }
    return out.str();
}

JsonValue Play(const std::string &name, const BossReplay &r, const std::string &replay, int *status)
{
    std::string dir = MakeWorkDir(name);
    WriteFileText(dir + "/start.json", r.state);
    return RunReplay(dir, replay, "--load-state start.json", status);
}

// The kind in slot 1 of each level's fight: the body that must fall.
const int Core[8] = { KindSwayBody, KindCore, KindSnakeHead, KindGate, KindWarden, KindFlagship, KindBroodMother,
                      KindSorcerer };

TEST(BossReplays, EachBossIsSummonedAndBeaten)
{
    for (int n = 1; n <= 8; n++) {
        SCOPED_TRACE("boss" + std::to_string(n));
        BossReplay r = Load(n);
        ASSERT_FALSE(r.state.empty()) << "tests/replays/boss" << n << ".json is missing";
        ASSERT_GT(r.fightStart, 0) << "boss" << n << ".txt has no \"# fight\" line";
        ASSERT_GT(r.fightEnd, r.fightStart);
        int status = -1000;

        // Summoned: the room closed, the boss set up, its music; the
        // restore item fills health and points, and the call is not paid
        // out of them.
        JsonValue start = Play("boss_start" + std::to_string(n), r, Prefix(r.replay, r.fightStart), &status);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(start["BossFight"].num(), 1);
        EXPECT_EQ(start["ActorKind"][1].num(), Core[n - 1]);
        EXPECT_EQ(start["CurrentTrack"].num(), TrackBoss);
        EXPECT_EQ(start["PlayerHp"].num(), start["PlayerMaxHp"].num());
        for (int k = 0; k < 4; k++)
            EXPECT_EQ(start["MagicPoints"][k].num(), start["MagicPointsMax"][k].num()) << k;
        for (int i = 0; i < 16; i++) {
            EXPECT_EQ(start["RoomMap"][i].num(), BlockWall) << i;          // the top row
            EXPECT_EQ(start["RoomMap"][16 * i + 15].num(), BlockWall) << i; // the right column
        }
        int rx = (int)start["RoomX"].num(), ry = (int)start["RoomY"].num();

        // Beaten: the room opens, the reward lies in its cleared centre.
        JsonValue end = Play("boss_end" + std::to_string(n), r, r.replay, &status);
        if (n < 8) {
            ASSERT_EQ(status, 0) << "boss" << n << ".txt no longer plays as recorded; if the game was "
                                    "changed on purpose, make the replays anew with tools/rerecord-replays";
            EXPECT_EQ(end["Loop"].json(), "field");
            EXPECT_EQ(end["BossFight"].num(), 0);
            EXPECT_EQ(end["RoomX"].num(), rx);
            EXPECT_EQ(end["RoomY"].num(), ry);
            EXPECT_EQ(end["ActorKind"][1].num(), KindGateItem + n);
            EXPECT_EQ(end["ActorX"][1].num(), 112);
            EXPECT_EQ(end["ActorY"][1].num(), 112);
            EXPECT_EQ(end["ActorHp"][1].num(), HpShotProof);
            for (int b : { 7 * 16 + 7, 7 * 16 + 8, 8 * 16 + 7, 8 * 16 + 8 })
                EXPECT_EQ(end["RoomMap"][b].num(), BlockFloor) << b;
            EXPECT_EQ(end["ProgressFlags"][FlagLevelRooms + ry].num() >> rx & 1, 1);
            EXPECT_EQ(end["ProgressFlags"][FlagGates].num() >> n & 1, 1);
            EXPECT_EQ(end["CurrentTrack"].num(), TrackLevel);
        } else {
            // The ending, then SAVEEND and the title, whose window the end
            // of the replay closes.
            EXPECT_EQ(status, 255) << "boss8.txt no longer plays as recorded";
            EXPECT_EQ(end["Loop"].json(), "title");
            // Play's folder lies under this process's working folder, which is
            // not the build folder when the whole program runs shuffled.
            SaveBytes save;
            save.bytes = ReadFileText(std::filesystem::current_path().string() + "/testwork/boss_end8/qdww.sav");
            ASSERT_EQ(save.bytes.size(), (size_t)SaveRecordSize);
            EXPECT_EQ(save.Get(&SavedTotalExp), 100);   // the ending's TotalExp 0, then the prompt's hundred
            EXPECT_EQ(save.Get(&SavedMaxHp), 24);       // the next game's maximum health
            for (int k = 0; k < 4; k++)
                EXPECT_EQ(save.Get(SavedMagicPointsMax, k), 8) << k;
            EXPECT_EQ(save.Get(&SavedClearedOnce), 1);
            EXPECT_EQ(save.Get(SavedProgressFlags, FlagSpells), 255);
            EXPECT_EQ(save.Get(SavedProgressFlags, FlagGates), 0);
            EXPECT_EQ(save.Get(SavedProgressFlags, FlagLevelRooms + ry), 0);   // the beaten room is not saved: a new game
        }
    }
}

TEST(BossReplays, WingIsRefusedInAFight)
{
    // Level 1's fight just begun: MENU, up to WING, SHOT. The hero rises,
    // the room shakes, he pays 2 and falls back into the same fight.
    BossReplay r = Load(1);
    ASSERT_GT(r.fightStart, 0);
    int status = -1000;
    JsonValue s = Play("boss_wing", r, Prefix(r.replay, r.fightStart) + "1 A\n15 NONE\n1 UP\n1 NONE\n1 Z\n60 NONE\n",
                       &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(s["Loop"].json(), "field");
    EXPECT_EQ(s["BossFight"].num(), 1);
    EXPECT_EQ(s["CurrentMap"].num(), MapLevel);
    EXPECT_EQ(s["ActorKind"][1].num(), KindSwayBody);
    EXPECT_EQ(s["CurrentTrack"].num(), TrackBoss);
    EXPECT_LT(s["ActorZ"][0].num(), 0);   // falling back
    EXPECT_LE(s["PlayerHp"].num(), s["PlayerMaxHp"].num() - 2);
}

} // namespace
