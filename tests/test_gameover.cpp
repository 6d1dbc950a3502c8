// SPDX-License-Identifier: MIT
// The game over and the save-and-quit prompt, in-process.
#include "actors/actors.h"
#include "display/display.h"
#include "driver/driver.h"
#include "input/input.h"
#include "platform/platform.h"
#include "save/save.h"
#include "screens/screens.h"
#include "sound/sound.h"

#include "testutil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {


// Holds `word` from the next poll on, after a poll with nothing held, so
// that the prompt sees it as a fresh press.
void PressFresh(int word)
{
    SetTestPadState(0);
    WaitFrames(0);
    SetTestPadState(word);
    WaitFrames(0);
}

TEST(Prompt, QuitAndSaveEndBothAddAHundredAndEndTheGame)
{
    HeadlessKit();
    MakeFolder("testwork/prompt");
    std::remove("testwork/prompt/qdww.sav");
    const char *file = "testwork/prompt/qdww.sav";
    SaveFileName = file;
    const struct { int press; bool saved; } cases[] = {
        {ButtonDown | 16, false},   // QUIT
        {ButtonUp | 16, true},      // SAVEEND
        {ButtonUp | ButtonDown | 16, true},   // both: up wins
    };
    for (auto c : cases) {
        std::remove(file);
        TotalExp = 1000;
        QuitRequest = 0;
        KeyShot = 16;
        PressFresh(c.press);
        EXPECT_EQ(SaveQuitPrompt(), 0);
        EXPECT_EQ(QuitRequest, 1);
        EXPECT_EQ(TotalExp, 1100);
        FILE *f = std::fopen(file, "rb");
        EXPECT_EQ(f != nullptr, c.saved) << c.press;
        if (f) {
            unsigned char b[4] = {};
            EXPECT_EQ(std::fread(b, 1, 4, f), 4u);
            EXPECT_EQ(b[0] | b[1] << 8, 1100);   // saved with the hundred added
            std::fclose(f);
        }
    }
    SaveFileName = "qdww.sav";
    SetTestPadState(0);
}

TEST(Prompt, ShotAloneChoosesNothing)
{
    HeadlessKit();
    PressFresh(16);
    Platform.frameLimit = FramesRun() + 30;
    EXPECT_EQ(SaveQuitPrompt(), -1);   // still waiting when the window closed
    EXPECT_EQ(QuitRequest, 0);
    EXPECT_EQ(Sprites[CursorSprite][SpriteY], 88);
    HeadlessKit();
    SetTestPadState(0);
}

TEST(GameOverScreen, PlaysItsSequenceThenAsks)
{
    HeadlessKit();
    PressFresh(32);   // a held button ends the wait after "GAMEOVER"
    Platform.frameLimit = FramesRun() + 200;
    EXPECT_EQ(GameOver(), 0);   // the prompt's -1 is not passed on
    EXPECT_EQ(TotalExp, 500);
    EXPECT_EQ(CurrentTrack, TrackGameOver);
    EXPECT_EQ(ActorX[0], 96);
    EXPECT_EQ(ActorY[0], 64);
    EXPECT_EQ(QuitRequest, 0);
    HeadlessKit();
    SetTestPadState(0);
}

} // namespace
