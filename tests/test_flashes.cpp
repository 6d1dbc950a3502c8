// SPDX-License-Identifier: MIT
// reduce_flashing: each of the game's full-screen flashes (a spell's, a
// gate's and a boss call's FlashScreen, a boss's defeat, level 8's blackout
// and its flicker) becomes a dim of the picture that turns at most three
// times a second, and the game's state is the same as with the flashes.
#include "combatfixture.h"
#include "driver/driver.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

class Flashes : public CombatTest {
protected:
    PlatformOptions kept_ = Platform;
    // The same start for every run: the program as it starts, a room with
    // a floor to see and the status bar over it.
    void Begin()
    {
        CombatTest::SetUp();
        ASSERT_EQ(LoadDividedImage("qddat/qd_col.png", 464, 16, 29, 8, 8, TileSheet), 0);
        ComposeEveryFrame = true;
        Enter(0, 0, 0);
        FrameHook = [this] { light.push_back(Light()); };
        light.clear();
    }
    void TearDown() override
    {
        FrameHook = nullptr;
        ComposeEveryFrame = false;
        Platform = kept_;
        AdvanceFlashDim();   // no dim left for the tests after
        CombatTest::TearDown();
    }

    std::vector<long> light;   // of every frame's picture

    static long Light()
    {
        const uint32_t *p = BackBufferPixels();
        long sum = 0;
        for (int i = 0; i < BackWidth * BackHeight; i++)
            sum += (p[i] >> 16 & 255) + (p[i] >> 8 & 255) + (p[i] & 255);
        return sum / (BackWidth * BackHeight);
    }

    static void Quiet(int frames)
    {
        for (int i = 0; i < frames; i++)
            WaitFrames(1);
    }
};

// Runs of rising or falling light that start in each 75 frames (a second).
int MostTurnsInASecond(const std::vector<long> &light)
{
    std::vector<int> starts;
    int last = 0;
    for (size_t i = 1; i < light.size(); i++) {
        int way = light[i] > light[i - 1] ? 1 : light[i] < light[i - 1] ? -1 : 0;
        if (way != 0 && way != last)
            starts.push_back((int)i);
        if (way != 0)
            last = way;
    }
    int most = 0;
    for (size_t a = 0; a < starts.size(); a++) {
        int n = 0;
        for (size_t b = a; b < starts.size() && starts[b] < starts[a] + 75; b++)
            n++;
        most = std::max(most, n);
    }
    return most;
}

TEST_F(Flashes, EveryFlashBecomesASlowDimAndTheGameRunsAsBefore)
{
    struct Case {
        const char *name;
        std::function<void()> run;
    } cases[] = {
        {"a spell's flash", [] { FlashScreen(4); }},
        {"two spells in a row", [] { FlashScreen(4); Quiet(6); FlashScreen(4); }},
        {"a boss's defeat", [] { FlashScreen(20); }},
        {"a gate's flash", [] { FlashScreen(30); }},
        {"level 8's blackout and its flicker",
         [] {
             // As the last boss's orb and its countdown set the flags.
             SetDisplayFlags(DisplayBlank);
             for (int left = 100; left > 0; left--) {
                 if (left < 20)
                     SetDisplayFlags(FrameCounter % 4 < 2 ? DisplayUnblanked : DisplayBlank);
                 if (left == 1)
                     SetDisplayFlags(DisplayUnblanked);
                 WaitFrames(1);
                 AdvanceFrameCounter();
             }
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        uint64_t hash[2];
        std::vector<long> seen[2];
        for (int reduce = 0; reduce < 2; reduce++) {
            Platform.reduceFlashing = reduce;
            AdvanceFlashDim();
            Begin();
            Quiet(30);   // whatever dim the case before left has gone
            light.clear();
            Quiet(1);
            c.run();
            Quiet(60);
            hash[reduce] = StateHash();
            seen[reduce] = light;
        }
        EXPECT_EQ(hash[0], hash[1]) << "only the picture differs";
        const std::vector<long> &plain = seen[0], &reduced = seen[1];
        ASSERT_EQ(plain.size(), reduced.size());
        long base = plain.front();
        ASSERT_GT(base, 30) << "a picture to flash";
        EXPECT_EQ(*std::min_element(plain.begin(), plain.end()), 0) << "the flash as the game was made";
        EXPECT_EQ(reduced.back(), base) << "the dim has gone";
        long darkest = *std::min_element(reduced.begin(), reduced.end());
        EXPECT_LT(darkest, base / 2) << "the flash still shows, as a dim";
        EXPECT_GE(darkest, base / 5) << "never black";
        EXPECT_LE(MostTurnsInASecond(reduced), 3);
        EXPECT_GT(MostTurnsInASecond(plain), 3) << "the count sees a flash";
    }
}

}   // namespace
