// SPDX-License-Identifier: MIT
// Pictures nobody sees are not composed: long runs (the world's long
// replay among them) end with the same state dump and the same screenshot,
// byte for byte, as when every frame is.
#include "testutil.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>

namespace {

// Up the world map's middle column and back and forth across the room
// edges of the start: room builds, scrolling, the status bar, sprites.
std::string LongWalk()
{
    std::string r = "1 NONE\n1 Z\n"
                    "28 RIGHT\n201 UP\n227 UP\n66 UP\n30 RIGHT\n72 UP\n30 LEFT\n89 UP\n"
                    "89 DOWN\n30 RIGHT\n72 DOWN\n30 LEFT\n66 DOWN\n227 DOWN\n201 DOWN\n32 UP\n";
    for (int i = 0; i < 20; i++)
        r += "150 RIGHT\n1 RIGHT+X\n149 LEFT\n";
    return r;
}

// Non-black pixels of a 224 x 144 PNG, or -1 when it cannot be read.
int LitPixels(const std::string &file)
{
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, file.c_str()))
        return -1;
    png.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr) || png.width != 224 || png.height != 144)
        return -1;
    int lit = 0;
    for (size_t i = 0; i < rgb.size(); i += 3)
        lit += rgb[i] || rgb[i + 1] || rgb[i + 2];
    return lit;
}

TEST(Compose, SkippedPicturesLeaveDumpAndScreenshotAsTheyWere)
{
    const std::string replays = std::string(QW_SOURCE_DIR) + "/tests/replays/";
    const struct {
        const char *name;
        std::string replay, options, state;
    } cases[] = {
        {"world", ReadFileText(replays + "world.txt"), "--load-state start.json", ReadFileText(replays + "world.json")},
        {"walk", LongWalk(), "", ""},                              // the replay runs out
        {"limit_shown", LongWalk(), "--frames 6003", ""},          // ends on a frame that a window shows
        {"limit_unshown", LongWalk(), "--frames 6005", ""},        // ends on the fifth, which it does not
        {"escape", LongWalk() + "20 LEFT\n1 ESC\n50 NONE\n", "", ""},  // the game ends itself
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string dir = MakeWorkDir(std::string("compose_") + c.name);
        ASSERT_FALSE(c.replay.empty());
        WriteFileText(dir + "/replay.txt", c.replay);
        if (!c.state.empty())
            WriteFileText(dir + "/start.json", c.state);
        const std::string run = "--headless --play replay.txt " + c.options;
        ASSERT_EQ(RunProgram(dir, run + " --compose-every-frame --dump-state all.json --screenshot all.png"), 0);
        ASSERT_EQ(RunProgram(dir, run + " --dump-state seen.json --screenshot seen.png"), 0);
        std::string all = ReadFileText(dir + "/all.json"), seen = ReadFileText(dir + "/seen.json");
        ASSERT_GT(all.size(), 1000u);
        EXPECT_TRUE(all == seen);
        EXPECT_TRUE(ReadFileText(dir + "/all.png") == ReadFileText(dir + "/seen.png"));
        EXPECT_GT(LitPixels(dir + "/seen.png"), 224 * 144 / 2);   // a real picture, not the black of none
        JsonValue s = ParseJson(seen, "seen.json");
        EXPECT_GT(s["PresentCounter"].num(), 6000);
    }
}

} // namespace
