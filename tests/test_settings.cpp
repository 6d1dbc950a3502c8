// SPDX-License-Identifier: MIT
// The settings file: what each file gives and says, that nothing the player
// wrote is lost when the game writes it, where it lives, the window's
// automatic scale, and headless runs that read none of it.
#include "combatfixture.h"
#include "platform/platform.h"
#include "testutil.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#endif

namespace {

namespace fs = std::filesystem;

// Deletes and remakes a folder under the current directory, so a test never sees files left by an
// earlier run. Each caller needs a name of its own, because a second call with the same name wipes
// what the first one holds.
std::string Scratch(const std::string &name)
{
    std::string dir = fs::current_path().generic_string() + "/testwork/settings-" + name;
    RemoveTree(dir);
    MakeFolder(dir);
    return dir;
}

// Reads `file` into fresh options; *said gets what went to stderr.
int Read(const std::string &file, std::string *said)
{
    // Fresh options first: whatever differs from the defaults afterwards came from this file
    // alone. Reading also makes `file` the one that RememberSetting writes later, which is why the
    // write tests call this before they change anything.
    Platform = PlatformOptions{};
    testing::internal::CaptureStderr();
    int complaints = ReadSettings(file.c_str());
    *said = testing::internal::GetCapturedStderr();
    return complaints;
}

// Counts line ends, not lines: "a\nb" gives 1 and an empty text 0. A complaint that lacked its
// newline would therefore not be counted.
int Lines(const std::string &text)
{
    int n = 0;
    for (char c : text)
        n += c == '\n';
    return n;
}

// Nothing but the settings file itself in its folder: no temporary file left.
bool OnlyTheFile(const std::string &dir)
{
    // Looks at the folder's own entries without going into subfolders. An empty folder also
    // passes, so callers check the settings file's text separately.
    for (const auto &entry : fs::directory_iterator(dir))
        if (entry.path().filename() != "settings.ini")
            return false;
    return true;
}

// The fields a file can set, as one comparable row.
struct Used {
    // The case tables and Now() fill this struct by position, so a new field must go in at the
    // same place in all of them.
    int scale, fullscreen, vsync, scaler, music, effects, reduce;
    int shot, up;   // two of the key roles stand for all
};

Used Now()
{
    return {Platform.scale, Platform.fullscreen, Platform.vsync, Platform.scaler, Platform.musicVolume,
            Platform.effectsVolume, Platform.reduceFlashing, Platform.keys[KeyButton1], Platform.keys[KeyUp]};
}

// Zero is the automatic or built-in choice: auto for scale, vsync and scaler, off for the two
// switches, and the game's own key for a role. Only the volumes start elsewhere, at 100.
const Used Defaults = {0, 0, 0, 0, 100, 100, 0, 0, 0};

// The run options as they were, for the tests that run after.
class Settings : public testing::Test {
    // Copied while the fixture is being constructed, before the test body can call Read and reset
    // the options.
    PlatformOptions kept_ = Platform;

protected:
    void TearDown() override
    {
        Platform = kept_;
        ReadSettings("");   // no file to write to from here on
    }
};

// Runs each text through Read and checks the resulting options, the number of complaints and their
// wording. A refused value leaves the setting as the lines before it made it: after 40, a
// music_volume of 101 is refused and 40 stays. Where no line came before, the default stays.
TEST_F(Settings, EachFileGivesWhatItSaysAndComplainsOfTheRest)
{
    const int V = SDL_SCANCODE_V, W = SDL_SCANCODE_W;
    struct Case {
        const char *name;
        const char *text;
        Used used;
        // One for each refused line, even when several name the same key: scale = 0, 17 and -1
        // make 3.
        int complaints;
        // An empty piece is found in any text, so for those cases it is the line count of 0 that
        // proves nothing was said.
        const char *said;   // a piece of what stderr shows ("" for nothing)
    } cases[] = {
        {"empty", "", Defaults, 0, ""},
        {"comments only", "# scale = 3\n; fullscreen = on\n\n   \n", Defaults, 0, ""},
        {"low limits",
         "scale = 1\nfullscreen = off\nvsync = off\nscaler = sdl\nmusic_volume = 0\neffects_volume = 0\n"
         "reduce_flashing = off\nkey_shot = V\nkey_up = W\n",
         {1, 0, 2, 1, 0, 0, 0, V, W}, 0, ""},
        {"high limits",
         "scale = 16\nfullscreen = on\nvsync = on\nscaler = ours\nmusic_volume = 100\neffects_volume = 100\n"
         "reduce_flashing = on\n",
         {16, 1, 1, 2, 100, 100, 1, 0, 0}, 0, ""},
        {"spelled loosely", "  SCALE=AUTO  \nFullscreen = Yes\nreduce_flashing=1\nkey_shot = v\n",
         {0, 1, 0, 0, 100, 100, 1, V, 0}, 0, ""},
        {"scale past the ends", "scale = 0\nscale = 17\nscale = -1\n", Defaults, 3,
         "settings.ini:2: scale takes auto or 1 to 16, not \"17\"; using auto"},
        {"a bad value keeps the line before", "music_volume = 40\nmusic_volume = 101\n",
         {0, 0, 0, 0, 40, 100, 0, 0, 0}, 1, ":2: music_volume takes 0 to 100, not \"101\"; using 40"},
        {"words that are not values", "fullscreen = maybe\nvsync = sometimes\nscaler = best\neffects_volume = loud\n",
         Defaults, 4, ":1: fullscreen takes on or off, not \"maybe\"; using off"},
        {"keys that cannot be", "key_shot = Escape\nkey_up = F11\nkey_shot = NoSuchKey\nkey_shot =\n", Defaults, 4,
         ":3: key_shot takes an SDL key name (not Escape or F11), not \"NoSuchKey\"; using Z"},
        {"unknown keys and stray lines", "volume = 3\nscale = 2\njust words\n", {2, 0, 0, 0, 100, 100, 0, 0, 0}, 2,
         ":1: no setting is called volume; left as it is"},
        {"CRLF line ends", "scale = 3\r\nfullscreen = on\r\nkey_shot = V\r\n", {3, 1, 0, 0, 100, 100, 0, V, 0}, 0,
         ""},
        {"a byte-order mark", "\xEF\xBB\xBFscale = 4\n", {4, 0, 0, 0, 100, 100, 0, 0, 0}, 0, ""},
        {"the last line of a key counts", "scale = 2\nscale = 5", {5, 0, 0, 0, 100, 100, 0, 0, 0}, 0, ""},
    };
    std::string dir = Scratch("table");
    for (const Case &c : cases) {
        std::string file = dir + "/settings.ini";
        // The same path is rewritten for each case, so the file's name in the complaints stays the
        // same while the text changes.
        WriteFileText(file, c.text);
        std::string said;
        EXPECT_EQ(Read(file, &said), c.complaints) << c.name << ": " << said;
        Used u = Now();
        EXPECT_EQ(std::vector<int>(&u.scale, &u.up + 1), std::vector<int>(&c.used.scale, &c.used.up + 1)) << c.name;
        EXPECT_EQ(Lines(said), c.complaints) << c.name << ": one line for each: " << said;
        EXPECT_NE(said.find(c.said), std::string::npos) << c.name << ": " << said;
        // The expected pieces start at the line number or carry only the bare file name, so the
        // full path in front of it is checked here.
        if (c.complaints) {
            EXPECT_NE(said.find(file + ":"), std::string::npos) << c.name << ": names the file";
        }
        EXPECT_EQ(ReadFileText(file), c.text) << c.name << ": a run that only reads never writes";
    }
}

// Reads a path whose file and folder are both absent. ReadSettings has to make the folder and the
// file without a word, and the result must be accepted by a second read.
TEST_F(Settings, AMissingFileIsMadeWithEveryKeyAtItsDefault)
{
    std::string dir = Scratch("missing");
    std::string said;
    EXPECT_EQ(Read(dir + "/new/settings.ini", &said), 0);
    EXPECT_EQ(said, "");
    std::string made = ReadFileText(dir + "/new/settings.ini");
    EXPECT_EQ(made, DefaultSettingsText());
    // The comparison above would still pass if the default text itself changed, so these lines pin
    // the defaults separately. The newline on both sides makes each needle a whole line, so a
    // commented-out "# scale = auto" would not match.
    for (const char *line : {"\nscale = auto\n", "\nfullscreen = off\n", "\nvsync = auto\n", "\nscaler = auto\n",
                             "\nmusic_volume = 100\n", "\neffects_volume = 100\n", "\nreduce_flashing = off\n",
                             "\nkey_up = Up\n", "\nkey_left = Left\n", "\nkey_shot = Z\n", "\nkey_jump = X\n",
                             "\nkey_magic = C\n", "\nkey_menu = A\n"})
        EXPECT_NE(made.find(line), std::string::npos) << line;
    // Every key has its comment above it, and a made file reads back clean.
    EXPECT_EQ(made.find("\n\nkey"), std::string::npos);
    EXPECT_EQ(Read(dir + "/new/settings.ini", &said), 0) << said;
    // The written word auto reads back as 0, the same as having no setting at all.
    EXPECT_EQ(std::vector<int>(1, Now().scale), std::vector<int>(1, 0));
}

// Each case reads a file, changes one key through RememberSetting and compares the whole file byte
// for byte. When a key stands twice, the last line is changed, whatever its upper or lower case,
// since that is the one that counts in reading. A key that has no line is appended after a blank
// line and its comment.
TEST_F(Settings, WritingChangesOneValueAndKeepsEveryOtherByte)
{
    struct Case {
        const char *name, *before, *key, *value, *after;
    } cases[] = {
        {"the value in place, spacing kept", "# mine\nscale  =   3   \nodd = thing\n", "scale", "5",
         "# mine\nscale  =   5   \nodd = thing\n"},
        {"the line that counts", "fullscreen = on\n# again:\nFullScreen=on\n", "fullscreen", "off",
         "fullscreen = on\n# again:\nFullScreen=off\n"},
        {"CRLF kept", "# a\r\nscale = 2\r\nfoo\r\n", "scale", "4", "# a\r\nscale = 4\r\nfoo\r\n"},
        {"a commented-out line is not the key", "# fullscreen = on\n", "fullscreen", "on",
         "# fullscreen = on\n\n# Full screen: on or off. F11 or Alt+Enter switches it, and is remembered here.\n"
         "fullscreen = on\n"},
        {"appended to a last line without its end", "scale = 2", "fullscreen", "on",
         "scale = 2\n\n# Full screen: on or off. F11 or Alt+Enter switches it, and is remembered here.\n"
         "fullscreen = on\n"},
        {"an empty value filled", "\xEF\xBB\xBF" "scale =\n", "scale", "6", "\xEF\xBB\xBF" "scale = 6\n"},
    };
    std::string dir = Scratch("write");
    for (const Case &c : cases) {
        std::string file = dir + "/settings.ini";
        WriteFileText(file, c.before);
        std::string said;
        // Needed to choose the file to write. Complaints about lines such as "odd = thing" are
        // expected here and dropped, as `said` is filled anew below.
        Read(file, &said);
        // A second capture, so that only what the write itself says is held against it.
        testing::internal::CaptureStderr();
        RememberSetting(c.key, c.value);
        said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said, "") << c.name;
        EXPECT_EQ(ReadFileText(file), c.after) << c.name;
        EXPECT_TRUE(OnlyTheFile(dir)) << c.name;
    }
}

#if !defined(_WIN32)
// Paths that exist but give no readable file must earn one complaint, leave the defaults in force
// and switch off later writing. Otherwise RememberSetting could put a nearly empty file in place
// of settings the game never saw.
TEST_F(Settings, AFileThatCannotBeReadIsNeverWritten)
{
    std::string dir = Scratch("unreadable");
    struct Case {
        const char *name;
        std::string file;
    } cases[] = {{"a folder", dir + "/folder.ini"}, {"a link to itself", dir + "/loop.ini"},
                 {"a link to nothing", dir + "/dangling.ini"}};
    MakeFolder(dir + "/folder.ini");
    // Link targets are relative to the link's own folder, so loop.ini leads back to itself, and
    // dangling.ini points into a folder "nowhere" that does not exist.
    fs::create_symlink("loop.ini", dir + "/loop.ini");
    fs::create_symlink("nowhere/settings.ini", dir + "/dangling.ini");
    for (const Case &c : cases) {
        std::string said;
        EXPECT_EQ(Read(c.file, &said), 1) << c.name;
        EXPECT_NE(said.find("cannot read the settings " + c.file), std::string::npos) << c.name << ": " << said;
        EXPECT_EQ(Lines(said), 1) << c.name;
        Used u = Now();
        EXPECT_EQ(u.scale, 0) << c.name;
        testing::internal::CaptureStderr();
        // Silent, because the failed read has already been reported and no write is attempted.
        RememberSetting("fullscreen", "on");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.name;
    }
    // The three paths must be as they were: still a folder, still a link, and no "nowhere" folder
    // made by following the dangling link.
    EXPECT_TRUE(fs::is_directory(dir + "/folder.ini"));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir + "/loop.ini")));
    EXPECT_FALSE(fs::exists(dir + "/nowhere"));
    if (geteuid() != 0) {   // the superuser reads whatever the mode says
        WriteFileText(dir + "/locked.ini", "scale = 2\n");
        chmod((dir + "/locked.ini").c_str(), 0);
        std::string said;
        EXPECT_EQ(Read(dir + "/locked.ini", &said), 1) << said;
        RememberSetting("scale", "3");
        // Permission comes back only after the attempted write, so that the test can read the text
        // and see that scale is still 2.
        chmod((dir + "/locked.ini").c_str(), 0600);
        EXPECT_EQ(ReadFileText(dir + "/locked.ini"), "scale = 2\n");
    }
}

// Makes writing fail in two ways, by a limit on file size and by a folder without write
// permission. In both the old file must survive whole, with no temporary file beside it.
TEST_F(Settings, AWriteThatFailsLeavesTheFileAndSaysSoOnce)
{
    std::string dir = Scratch("full"), file = dir + "/settings.ini";
    // The long comment brings the file to 3013 bytes, well over the 1000 allowed below, so
    // rewriting it cannot succeed.
    const std::string mine = "# " + std::string(3000, 'm') + "\nscale = 2\n";
    WriteFileText(file, mine);
    std::string said;
    // Read before the limit is set, so the file is known and the later failure belongs to the
    // write alone.
    Read(file, &said);
    // A full disk: no file may grow past 1000 bytes (what is said still fits).
    struct rlimit was;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &was), 0);
    // Going past the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
    // write call return an error that the game can handle.
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = was;
    // Only the soft limit is lowered. The hard one stays, so the process may raise the limit again
    // without special rights.
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    testing::internal::CaptureStderr();
    RememberSetting("scale", "3");
    // A second change that fails as well: the line count of 1 below shows that the complaint is
    // not repeated.
    RememberSetting("fullscreen", "on");
    said = testing::internal::GetCapturedStderr();
    // Put back before the checks, so that neither their output nor later tests run under the small
    // limit.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &was), 0);
    EXPECT_EQ(Lines(said), 1) << said;
    EXPECT_NE(said.find("cannot write the settings " + file), std::string::npos) << said;
    EXPECT_EQ(ReadFileText(file), mine);
    EXPECT_TRUE(OnlyTheFile(dir));
    // A folder that cannot be written (the superuser writes it anyway).
    if (geteuid() != 0) {
        std::string locked = Scratch("readonly"), other = locked + "/settings.ini";
        WriteFileText(other, "scale = 2\n");
        Read(other, &said);
        // The file itself stays writable and only its folder is closed, yet the write is expected
        // to fail and leave it alone. The mode is restored right after, or the next run could not
        // clear the folder.
        chmod(locked.c_str(), 0555);
        testing::internal::CaptureStderr();
        RememberSetting("scale", "3");
        said = testing::internal::GetCapturedStderr();
        chmod(locked.c_str(), 0755);
        EXPECT_NE(said.find("cannot write the settings " + other), std::string::npos) << said;
        EXPECT_EQ(ReadFileText(other), "scale = 2\n");
        EXPECT_TRUE(OnlyTheFile(locked));
    }
}

// A player may keep the real file elsewhere and link to it. The new value must land in the linked
// file; renaming a new file over settings.ini would replace the link and leave the real one stale.
TEST_F(Settings, ALinkedFileStaysALink)
{
    std::string dir = Scratch("link");
    MakeFolder(dir + "/dotfiles");
    WriteFileText(dir + "/dotfiles/quarrowind.ini", "scale = 2\n");
    fs::create_symlink("dotfiles/quarrowind.ini", dir + "/settings.ini");
    std::string said;
    Read(dir + "/settings.ini", &said);
    RememberSetting("scale", "3");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir + "/settings.ini")));
    EXPECT_EQ(ReadFileText(dir + "/dotfiles/quarrowind.ini"), "scale = 3\n");
}
#endif

// An absolute first path wins. A relative, empty or null one is passed over for .config under the
// home folder, and if the home is not absolute either, the answer is empty.
TEST_F(Settings, TheConfigurationFolderFollowsTheXdgRules)
{
    EXPECT_EQ(ConfigFolderFrom("/x/conf", "/home/p"), "/x/conf/quarrowind");
    EXPECT_EQ(ConfigFolderFrom("relative/conf", "/home/p"), "/home/p/.config/quarrowind");
    EXPECT_EQ(ConfigFolderFrom("", "/home/p"), "/home/p/.config/quarrowind");
    EXPECT_EQ(ConfigFolderFrom(nullptr, "/home/p"), "/home/p/.config/quarrowind");
    EXPECT_EQ(ConfigFolderFrom(nullptr, "home"), "");
    EXPECT_EQ(ConfigFolderFrom(nullptr, nullptr), "");
    // A program in a build folder keeps its settings beside its save.
    EXPECT_EQ(SettingsFile(), "settings.ini");
}

// The scale is the largest whole multiple of 224 x 144 that fits three quarters of each side, held
// between 1 and 16. For 1366 x 768 that is 1024 / 224 = 4.6 and 576 / 144 = 4, so 4. Height
// usually decides, but at 1280 x 1024 the width does: 960 / 224 = 4.3 against 5.3.
TEST_F(Settings, AutoScaleFitsThreeQuartersOfTheUsableArea)
{
    struct Case {
        int w, h, scale;
    } cases[] = {
        {1366, 768, 4}, {1920, 1080, 5}, {1920, 1040, 5}, {2560, 1440, 7}, {3840, 2160, 11},
        {400, 300, 1},  {200, 100, 1},   {0, 0, 1},       {7680, 4320, 16}, {15360, 8640, 16},
        {1280, 1024, 4}, {1024, 768, 3},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AutoScale(c.w, c.h), c.scale) << c.w << " x " << c.h;
}

// A file that sets everything changes nothing of a headless run or a replay,
// and is neither read nor written.
TEST_F(Settings, HeadlessRunsAndReplaysReadNone)
{
    // Two work folders that differ in their settings files, so a difference between the runs can
    // only come from reading them.
    std::string plain = MakeWorkDir("settings-headless-plain"), set = MakeWorkDir("settings-headless-set");
    ASSERT_FALSE(plain.empty());
    ASSERT_FALSE(set.empty());
    // No value here is the default, and the bogus line would draw a complaint if the file were
    // read. That is why an empty stderr below counts as proof.
    const std::string everything =
        "scale = 16\nfullscreen = on\nvsync = on\nscaler = ours\nmusic_volume = 0\neffects_volume = 0\n"
        "reduce_flashing = on\nkey_up = W\nkey_down = S\nkey_left = A\nkey_right = D\nkey_shot = Space\n"
        "key_jump = J\nkey_magic = K\nkey_menu = Return\nbogus line\n";
    WriteFileText(set + "/settings.ini", everything);
    WriteFileText(set + "/other.ini", everything);
    // CALLBOSS, a fight with its flashes and the boss's defeat.
    const std::string replay = ReadFileText(QW_SOURCE_DIR "/tests/replays/boss1.txt");
    const std::string start = ReadFileText(QW_SOURCE_DIR "/tests/replays/boss1.json");
    WriteFileText(plain + "/start.json", start);
    WriteFileText(set + "/start.json", start);
    JsonValue a = RunReplay(plain, replay, "--load-state start.json");
    JsonValue b = RunReplay(set, replay, "--load-state start.json");
    EXPECT_EQ(a.json(), b.json());
    // Must be looked at before the next run in this folder, which is expected to leave a message
    // there.
    EXPECT_EQ(ReadFileText(set + "/stderr.txt"), "");
    // A headless run does not make a default file either.
    EXPECT_FALSE(fs::exists(plain + "/settings.ini"));
    int status = 0;
    // Even a file named on the command line is left unread, but then the player is told so.
    RunReplay(set, replay, "--load-state start.json --settings other.ini", &status);
    EXPECT_NE(ReadFileText(set + "/stderr.txt").find("other.ini is not read"), std::string::npos);
    ASSERT_EQ(RunProgram(set, "--headless --frames 300 --dump-state plain.json"), 255);
    ASSERT_EQ(RunProgram(plain, "--headless --frames 300 --dump-state plain.json"), 255);
    EXPECT_EQ(ReadDump(set + "/plain.json").json(), ReadDump(plain + "/plain.json").json());
    EXPECT_EQ(ReadFileText(set + "/settings.ini"), everything);
    EXPECT_EQ(ReadFileText(set + "/other.ini"), everything);
}

// The player's keys through the test seam of a held key, as the field
// loop reads them: the button word's poll, then the hero's step.
class PlayerKeys : public CombatTest {
protected:
    PlatformOptions kept_ = Platform;
    void TearDown() override
    {
        // Held test keys outlive a test, so every scancode is let go, whichever case stopped
        // early.
        for (int k = 0; k < SDL_NUM_SCANCODES; k++)
            SetTestKeyHeld(k, false);
        Platform = kept_;
        ReadSettings("");
        CombatTest::TearDown();
    }
};

// For each mapping one key is held, then the keyboard word and the hero's step are checked. In the
// word, up is 8, shot 16 and jump 32. A key given to one role leaves its former one: with key_up =
// Z, holding Z gives 8 and no shot.
TEST_F(PlayerKeys, ARemappedShotFiresAndTheOldKeyNoLongerDoes)
{
    struct Case {
        const char *settings;
        SDL_Scancode held;
        int word;   // of the keyboard
        bool fires;
    } cases[] = {
        {"", SDL_SCANCODE_Z, 16, true},
        {"", SDL_SCANCODE_V, 0, false},
        {"key_shot = V\n", SDL_SCANCODE_V, 16, true},
        {"key_shot = V\n", SDL_SCANCODE_Z, 0, false},
        {"key_shot = S\n", SDL_SCANCODE_S, 16, true},         // S leaves button 5
        {"key_shot = X\nkey_jump = Z\n", SDL_SCANCODE_X, 16, true},
        {"key_shot = X\nkey_jump = Z\n", SDL_SCANCODE_Z, 32, false},
        {"key_up = Z\n", SDL_SCANCODE_Z, 8, false},            // Z left SHOT for up
        {"key_up = W\n", SDL_SCANCODE_UP, 0, false},
        {"key_up = W\n", SDL_SCANCODE_KP_8, 8, false},         // the keypad still moves
        {"key_shot = Keypad 8\n", SDL_SCANCODE_KP_8, 16, true},
        {"key_shot = Escape\n", SDL_SCANCODE_Z, 16, true},     // refused: Z stays
    };
    std::string dir = Scratch("keys");
    for (const Case &c : cases) {
        WriteFileText(dir + "/settings.ini", c.settings);
        // The roles the table remaps go back to 0, the built-in keys, so one case's mapping cannot
        // leak into the next.
        Platform.keys[KeyButton1] = Platform.keys[KeyButton2] = Platform.keys[KeyUp] = 0;
        testing::internal::CaptureStderr();
        ReadSettings((dir + "/settings.ini").c_str());
        // Ends the capture and drops its text, as the refused Escape is expected to complain.
        testing::internal::GetCapturedStderr();
        // LiveShots must count only what this case fires, not a shot still flying from the one
        // before.
        ClearShotsAndBullets();
        ActorDir[0] = 2;
        SetTestKeyHeld(c.held, true);
        EXPECT_EQ(GetPadState(PadKeyboard1), c.word) << c.settings << SDL_GetScancodeName(c.held);
        WaitFrames(0);   // the poll
        Step(HeldButtons());
        EXPECT_EQ(LiveShots() > 0, c.fires) << c.settings << SDL_GetScancodeName(c.held);
        // The release goes through a poll and a step of its own, so the next case starts with
        // nothing held and its key counts as newly pressed.
        SetTestKeyHeld(c.held, false);
        WaitFrames(0);
        Step(HeldButtons());
    }
}

// A window of SDL's dummy video driver: the player's F11 and resizing,
// and what the settings file remembers of them.
class WindowSettings : public testing::Test {
protected:
    PlatformOptions kept_ = Platform;
    void SetUp() override
    {
        // Any open window has to go first, because SDL picks its drivers from the environment when
        // it starts.
        EndKit();
        SetEnv("SDL_VIDEODRIVER", "dummy");
        SetEnv("SDL_AUDIODRIVER", "dummy");
        Platform = PlatformOptions{};
    }
    void TearDown() override
    {
        // Undone in this order: the dummy window closes, the environment and options return, and
        // only then is the usual window opened, so that it comes up with the restored ones.
        EndKit();
        UnsetEnv("SDL_VIDEODRIVER");
        UnsetEnv("SDL_AUDIODRIVER");
        Platform = kept_;
        ReadSettings("");
        ReopenWindowForTest();
    }
    static SDL_Window *TheWindow()
    {
        // SDL numbers windows upward from 1 and gives null for a number not in use. Earlier tests
        // may have used up the low numbers, hence the search for the first live one.
        for (Uint32 id = 1; id < 100; id++)
            if (SDL_Window *w = SDL_GetWindowFromID(id))
                return w;
        return nullptr;
    }
    // Pumps the window's messages for `ms` of real time.
    static void Pump(int ms)
    {
        // The unsigned difference stays right even if the tick counter wraps round to 0 during the
        // wait.
        for (Uint32 start = SDL_GetTicks(); SDL_GetTicks() - start < (Uint32)ms;) {
            ProcessMessage();
            SDL_Delay(10);
        }
    }
    static std::string Value(const std::string &file, const std::string &key)
    {
        std::string text = ReadFileText(file);
        // The newline in front keeps a key from matching inside a comment or a longer name. A key
        // on the very first line is not found, which the made file, opening with other text, does
        // not need.
        size_t at = text.find("\n" + key + " = ");
        if (at == std::string::npos)
            return "";
        // Skips the newline, the key and " = ": for scale that is 5 + 4 = 9 characters.
        size_t from = at + key.size() + 4;
        return text.substr(from, text.find('\n', from) - from);
    }
};

TEST_F(WindowSettings, ResizingSnapsToAMultipleAndF11IsRemembered)
{
    std::string dir = Scratch("window"), file = dir + "/settings.ini";
    std::string said;
    // The file does not exist yet, so this makes it with the defaults, and the window opens at the
    // automatic scale.
    ASSERT_EQ(ReadSettings(file.c_str()), 0);
    ASSERT_EQ(InitKit(), 0);
    SDL_Window *w = TheWindow();
    ASSERT_NE(w, nullptr);
    SDL_Rect usable;
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0);
    // Works out the expected scale from the same display, so the test holds for any size that
    // gives at least 2. On 1024 x 768 k is 3 and the window 672 x 432.
    int k = AutoScale(usable.w, usable.h), width = 0, height = 0;
    SDL_GetWindowSize(w, &width, &height);
    EXPECT_EQ(width, 224 * k);
    EXPECT_EQ(height, 144 * k);
    Pump(400);
    // Had the opening size been taken for a resize, the number would replace auto in the file and
    // fix the scale for later runs.
    EXPECT_EQ(Value(file, "scale"), "auto") << "opening is no resize";
    // The player drags the window a little larger than the next multiple down.
    SDL_SetWindowSize(w, 224 * (k - 1) + 30, 144 * (k - 1) + 10);
    Pump(400);
    // With k = 3 the drag asks for 478 x 298. The window must settle at 448 x 288, and the file
    // must say 2.
    SDL_GetWindowSize(w, &width, &height);
    EXPECT_EQ(width, 224 * (k - 1));
    EXPECT_EQ(height, 144 * (k - 1));
    EXPECT_EQ(Value(file, "scale"), std::to_string(k - 1));
    // F11, pressed and let go.
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_F11;
    e.key.keysym.scancode = SDL_SCANCODE_F11;
    SDL_PushEvent(&e);
    Pump(50);
    EXPECT_EQ(Value(file, "fullscreen"), "on");
    // SDL copies a pushed event into its queue, so the same one can be sent again for the second
    // press, which switches back to a window.
    SDL_PushEvent(&e);
    Pump(400);
    EXPECT_EQ(Value(file, "fullscreen"), "off");
    EXPECT_EQ(Value(file, "scale"), std::to_string(k - 1)) << "leaving full screen is no resize";
}

}   // namespace
