// The real program, end to end: headless runs, replays, state dumps.
#include "display/display.h"
#include "testutil.h"

#include <gtest/gtest.h>

namespace {

TEST(Run, ReplayDrivesTheButtonsAndEndsTheRun)
{
    std::string dir = MakeWorkDir("replay");
    int status = 0;
    JsonValue s = RunReplay(dir,
                            "# start, then walk\n"
                            "70 NONE\n"
                            "1 Z\n"
                            "20 0x4   # right\n"
                            "3 UP+Z\n",
                            "", &status);
    EXPECT_EQ(status, 0);
    ASSERT_TRUE(s.has("PresentCounter"));
    EXPECT_EQ(s["ExitStatus"].num(), 0);
    // The poll after the last word finds the file at its end: words stay.
    EXPECT_EQ(s["HeldWord"].num(), 24);
    EXPECT_EQ(s["PreviousWord"].num(), 24);
    EXPECT_GE(s["PresentCounter"].num(), 94);
    EXPECT_EQ(s["Layers"].size(), 4u);
    EXPECT_EQ(s["Layers"][0].size(), 32u);
    EXPECT_EQ(s["Sprites"].size(), (size_t)SpriteCount);
    EXPECT_EQ(s["ScrollPairs"][1].size(), 2u);
}

TEST(Run, RecordWritesWhatPlayReads)
{
    std::string dir = MakeWorkDir("record");
    WriteFileText(dir + "/in.txt", "70 NONE\n1 Z\n5 RIGHT\n2 LEFT+X\n");
    ASSERT_EQ(RunProgram(dir, "--headless --play in.txt --record out.txt --dump-state a.json"), 0);
    ASSERT_EQ(RunProgram(dir, "--headless --play out.txt --dump-state b.json"), 0);
    JsonValue a = ParseJson(ReadFileText(dir + "/a.json"));
    JsonValue b = ParseJson(ReadFileText(dir + "/b.json"));
    EXPECT_EQ(a["PresentCounter"].num(), b["PresentCounter"].num());
    EXPECT_EQ(a["HeldWord"].num(), 34);
    EXPECT_EQ(b["HeldWord"].num(), 34);
    EXPECT_EQ(a["ActorX"][0].num(), b["ActorX"][0].num());
}

TEST(Run, FramesLimitAndEscape)
{
    std::string dir = MakeWorkDir("frames");
    // Seven frames end inside the title's first pause: closed there, the
    // program ends with -1.
    ASSERT_EQ(RunProgram(dir, "--headless --frames 7 --dump-state s.json --screenshot s.png"), 255);
    JsonValue s = ParseJson(ReadFileText(dir + "/s.json"));
    EXPECT_EQ(s["PresentCounter"].num(), 7);
    EXPECT_GT(ReadFileText(dir + "/s.png").size(), 100u);
    // The limit counts the frames of this run, not the loaded count.
    WriteFileText(dir + "/late.json", "{\"PresentCounter\": 1000}");
    ASSERT_EQ(RunProgram(dir, "--headless --frames 5 --load-state late.json --dump-state l.json"), 0);
    EXPECT_EQ(ParseJson(ReadFileText(dir + "/l.json"))["PresentCounter"].num(), 1005);

    // Escape during play ends the program after the frame it was read in.
    JsonValue e = RunReplay(dir, "70 NONE\n1 Z\n10 NONE\n1 ESC\n500 NONE\n");
    EXPECT_EQ(e["ExitStatus"].num(), 0);
    EXPECT_LT(e["PresentCounter"].num(), 200);
}

TEST(Run, BadOptionsAndMissingData)
{
    std::string dir = MakeWorkDir("nodata");
    RemoveTree(dir + "/qddat");
    EXPECT_EQ(RunProgram(dir, "--headless --frames 3"), 255);
    EXPECT_NE(ReadFileText(dir + "/stderr.txt").find("qd_col.png"), std::string::npos);
    EXPECT_EQ(RunProgram(dir, "--frames"), 2);
    EXPECT_EQ(RunProgram(dir, "--scale 0"), 2);
    EXPECT_EQ(RunProgram(dir, "--bogus"), 2);
    EXPECT_EQ(RunProgram(dir, "--headless --play missing.txt"), 255);
    WriteFileText(dir + "/bad.txt", "5 NOTAKEY\n");
    EXPECT_EQ(RunProgram(dir, "--headless --play bad.txt"), 255);
    EXPECT_EQ(RunProgram(dir, "--version"), 0);
    EXPECT_NE(ReadFileText(dir + "/stdout.txt").find("Quarrowind"), std::string::npos);
}

} // namespace
