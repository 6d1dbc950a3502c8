// Fights in the real program over the real rooms: replays from the title
// that shoot enemies, pick up what they leave and clear rooms.
//
// Polls: the title takes the first two words (its pause, then START);
// from then on every word is one field frame. Everything is deterministic,
// the enemies' random walks included, so a route that meets an enemy at
// one place meets it there on every run.
#include "testutil.h"

#include <gtest/gtest.h>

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
    "96 UP      # y 104: the walker's row\n"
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

    JsonValue taken = Fight("walker_drop", KillEastWalker + "80 RIGHT\n2 DOWN   # onto the drop\n", &status);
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
