// SPDX-License-Identifier: MIT
// Fights in the real program over the real rooms: replays from the title
// that shoot enemies, pick up what they leave and clear rooms.
//
// Polls: the title takes the first two words (its pause, then START);
// from then on every word is one field frame. Everything is deterministic,
// the enemies' random walks included, so a route that meets an enemy at
// one place meets it there on every run.
#include "actors/actors.h"
#include "display/display.h"
#include "field/field.h"
#include "save/save.h"
#include "sound/sound.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const std::string Title = "1 NONE\n1 Z\n";

JsonValue Fight(const std::string &name, const std::string &replay, int *status)
{
    std::string dir = MakeWorkDir("fight_" + name);
    return RunReplay(dir, Title + replay, "", status);
}

// The start room (3, 3) holds two walkers, at (24, 136) and (176, 120).
// The hero goes up into the second one's row and shoots it from the left.
const std::string KillEastWalker =
    "82 UP      # y 118: the row the walker wanders in\n"
    "1 RIGHT    # face it\n"
    "1 Z\n1 NONE\n1 Z\n1 NONE\n1 Z\n"
    "40 NONE    # three shots of 4 each; it is at 4 health\n"
    "1 Z\n1 NONE\n1 Z\n"
    "40 NONE    # the fourth kills it; it hops, sinks and leaves a magic point\n";

TEST(FightReplay, StartRoomWalkerShotAndItsDropTaken)
{
    int status = -1;
    JsonValue killed = Fight("walker_killed", KillEastWalker, &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(killed["RoomX"].num(), 3);
    EXPECT_EQ(killed["RoomY"].num(), 3);
    EXPECT_EQ(killed["ActorKind"][2].num(), 1);
    EXPECT_EQ(killed["ActorHp"][2].num(), 0);   // dying
    EXPECT_EQ(killed["EnemiesLeft"].num(), 1);
    EXPECT_EQ(killed["PlayerExp"].num(), 1);    // its kind

    JsonValue taken = Fight("walker_drop", KillEastWalker + "90 RIGHT\n4 DOWN   # onto the drop\n", &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(taken["ActorKind"][2].num(), 255);   // picked up
    EXPECT_EQ(taken["PlayerExp"].num(), 1 + 4);
    EXPECT_EQ(taken["TotalExp"].num(), 5);
    EXPECT_EQ(taken["DropCycle"].num(), 1);
    EXPECT_EQ(taken["PlayerHp"].num(), 32);
    EXPECT_EQ(taken["ActorKind"][1].num(), 1);     // the other walker goes on
    EXPECT_EQ(taken["ActorHp"][1].num(), 16);
}

} // namespace

// --- fights set up by state files --------------------------------------
//
// A state file names a room, which is built, and then the actors that
// stand in it, so that the fight does not depend on where the room's own
// enemies wander. The hero stands with his feet on one floor block and
// the enemies stand on his shots' starting point, 4 pixels right of him.

namespace {

struct Foe {
    int kind, hp;
};

// The hero's place with his feet on block (c, r): x + 10 .. x + 20, y + 8 .. y + 16.
int FeetX(int c) { return 16 * c - 8; }
int FeetY(int r) { return 16 * r - 4; }

nlohmann::json SceneState(int rx, int ry, int c, int r, const std::vector<Foe> &foes, int heroHp = 32,
                          int heroHurt = 300)
{
    std::vector<int> kind(9, 255), x(9, 255), y(9, 255), hp(9, 255), zero(9, 0), anim(9, 0), hurt(9, 0);
    kind[0] = 0;
    x[0] = FeetX(c);
    y[0] = FeetY(r);
    hp[0] = heroHp;
    hurt[0] = heroHurt;
    int counted = 0;
    for (size_t i = 0; i < foes.size(); i++) {
        int s = (int)i + 1;
        kind[s] = foes[i].kind;
        x[s] = x[0] + 4;
        y[s] = y[0];
        hp[s] = foes[i].hp;
        anim[s] = 1;
        counted += foes[i].kind < 16 && foes[i].kind != 5;
    }
    std::vector<int> dir = zero;
    dir[0] = 2;   // facing right
    return {{"CurrentMap", 0}, {"LevelIndex", -1}, {"RoomX", rx}, {"RoomY", ry},
            {"ActorKind", kind}, {"ActorX", x}, {"ActorY", y}, {"ActorZ", zero}, {"ActorVx", zero},
            {"ActorVy", zero}, {"ActorVz", zero}, {"ActorHp", hp}, {"ActorDir", dir}, {"ActorAnim", anim},
            {"ActorHurt", hurt}, {"EnemiesLeft", counted}, {"FrameCounter", 1}};
}

JsonValue FightFrom(const std::string &name, const nlohmann::json &state, const std::string &replay)
{
    std::string dir = MakeWorkDir("fight_" + name);
    WriteFileText(dir + "/start.json", state.dump());
    int status = -1;
    JsonValue s = RunReplay(dir, replay, "--load-state start.json", &status);
    EXPECT_EQ(status, 0) << name << ": " << ReadFileText(dir + "/stderr.txt");
    return s;
}

// Three shots, one press each.
const std::string ThreeShots = "1 NONE\n1 Z\n1 NONE\n1 Z\n1 NONE\n1 Z\n";

bool FloorAt(int rx, int ry, int c, int r) { return RoomBlockType(0, rx, ry, c, r) == 0; }

} // namespace

TEST(FightReplay, EveryElementKillsAndTheKillLeavesADrop)
{
    // The start room; the hero on his starting block, (112, 200).
    struct Case {
        int element, kind, damage;
    } cases[] = { { 1, 1, 4 }, { 2, 2, 4 }, { 3, 7, 1 }, { 4, 2, 20 } };
    for (const Case &c : cases) {
        nlohmann::json state = SceneState(3, 3, 8, 13, { { c.kind, c.damage } });
        state["WeaponElement"] = c.element;
        std::string name = "element" + std::to_string(c.element);
        JsonValue hit = FightFrom(name, state, "1 NONE\n1 Z\n8 NONE\n");
        EXPECT_EQ(hit["ActorHp"][1].num(), 0) << name;
        EXPECT_EQ(hit["ShotKind"][0].num(), 0) << name;
        EXPECT_EQ(hit["PlayerExp"].num(), c.kind) << name;
        EXPECT_EQ(hit["EnemiesLeft"].num(), 0) << name;
        JsonValue drop = FightFrom(name + "_drop", state, "1 NONE\n1 Z\n60 NONE\n");
        EXPECT_EQ(drop["ActorKind"][1].num(), KindMagicPointItem) << name;
        EXPECT_EQ(drop["ActorHp"][1].num(), HpShotProof) << name;
    }
}

TEST(FightReplay, ClearingAGateRoomOpensItsPassage)
{
    HeadlessKit();
    // The first world room of class ' ' or '!', and a floor block with
    // floor right of it, away from the passage.
    int room = -1;
    for (int i = 0; i < 64 && room < 0; i++)
        if (RoomDescriptors[i].code == ' ' || RoomDescriptors[i].code == '!')
            room = i;
    ASSERT_GE(room, 0) << "no gate room on the world map";
    int rx = room % 8, ry = room / 8, fc = -1, fr = -1;
    for (int r = 2; r < 14 && fc < 0; r++)
        for (int c = 2; c < 13 && fc < 0; c++)
            if (FloorAt(rx, ry, c, r) && FloorAt(rx, ry, c + 1, r) && !(c >= 6 && c <= 9 && r >= 9))
                fc = c, fr = r;
    ASSERT_GE(fc, 0);
    bool closed = false;
    for (int r = 10; r <= 13; r++)
        for (int c = 7; c <= 8; c++)
            closed |= !FloorAt(rx, ry, c, r);
    ASSERT_TRUE(closed) << "the passage of room (" << rx << ", " << ry << ") is open in the data";

    nlohmann::json state = SceneState(rx, ry, fc, fr, { { 1, 1 }, { 3, 1 }, { 4, 1 } });
    JsonValue two = FightFrom("gate_two", state, "1 NONE\n1 Z\n1 NONE\n1 Z\n10 NONE\n");
    EXPECT_EQ(two["EnemiesLeft"].num(), 1);
    EXPECT_EQ(two["ProgressFlags"][FlagWorldRooms + ry].num() >> rx & 1, 0);
    EXPECT_NE(two["RoomMap"][10 * 16 + 7].num() | two["RoomMap"][13 * 16 + 8].num() |
                  two["RoomMap"][11 * 16 + 7].num() | two["RoomMap"][12 * 16 + 8].num(), 0);

    JsonValue all = FightFrom("gate_all", state, ThreeShots + "10 NONE\n");
    EXPECT_EQ(all["EnemiesLeft"].num(), 0);
    EXPECT_EQ(all["ProgressFlags"][FlagWorldRooms + ry].num() >> rx & 1, 1);
    for (int r = 10; r <= 13; r++)
        for (int c = 7; c <= 8; c++)
            EXPECT_EQ(all["RoomMap"][r * 16 + c].num(), BlockFloor) << c << "," << r;
    EXPECT_EQ(all["PlayerExp"].num(), 1 + 3 + 4);
}

TEST(FightReplay, LosingAllHealthLeadsToTheGameOverAndThePrompt)
{
    // One health left and a walker on the hero: its touch ends the game.
    nlohmann::json state = SceneState(3, 3, 8, 13, { { 1, 16 } }, 1, 0);
    state["ActorX"][1] = FeetX(8);
    const std::string over = "1 NONE\n80 NONE   # the hero spins, bursts, \"GAMEOVER\"\n";
    JsonValue shown = FightFrom("gameover", state, over);
    EXPECT_LE(shown["PlayerHp"].num(), 0);
    EXPECT_EQ(shown["CurrentTrack"].num(), TrackGameOver);
    const char *text = "GAMEOVER";
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(shown["Layers"][1][2][10 + i].num(), CellLetterA + text[i] - 'A') << i;

    EXPECT_EQ(shown["Loop"].json().get<std::string>(), "gameover");

    // A button: 500 experience, and the save-and-quit prompt asks.
    JsonValue asked = FightFrom("gameover_asked", state, over + "1 X\n5 NONE\n");
    EXPECT_EQ(asked["TotalExp"].num(), 500);
    EXPECT_EQ(asked["Loop"].json().get<std::string>(), "prompt");

    // QUIT: the title again, where the replay's end closes the window.
    std::string dir = MakeWorkDir("fight_gameover_quit");
    WriteFileText(dir + "/start.json", state.dump());
    int status = 0;
    JsonValue quit = RunReplay(dir, over + "1 X\n1 NONE\n1 DOWN\n1 NONE\n1 Z\n5 NONE\n",
                               "--load-state start.json", &status);
    EXPECT_EQ(quit["Loop"].json().get<std::string>(), "title");
    EXPECT_EQ(status, 255);   // a window closed in the title ends the program with -1
}

TEST(FightReplay, LeapingGuardianBreaksTheFloorOfARealRoom)
{
    nlohmann::json state = SceneState(3, 3, 8, 13, {}, 32, 0);
    state["ActorKind"][1] = KindLeapGuardian;
    state["ActorX"][1] = 120;
    state["ActorY"][1] = 100;
    state["ActorHp"][1] = 99;
    state["FrameCounter"] = 0;
    JsonValue s = FightFrom("leap", state, "1 NONE\n70 NONE\n");
    EXPECT_EQ(s["ActorZ"][1].num(), 0);
    EXPECT_EQ(s["PlayerHp"].num(), 24);   // on the ground at the landing
    int chasms = 0;
    for (int r = 1; r <= 14; r++)
        for (int c = 1; c <= 14; c++) {
            int code = (int)s["RoomMap"][r * 16 + c].num();
            EXPECT_TRUE(code == 0 || code == 15) << c << "," << r;
            chasms += code == 15;
        }
    EXPECT_GT(chasms, 20);
    EXPECT_LT(chasms, 80);
}
