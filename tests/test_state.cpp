// SPDX-License-Identifier: MIT
// test_state.cpp -- the lists of the game's state: their start values and
// lifetimes, the reset of a new game, state files loaded and refused, a
// run split in two that ends as the whole run does, and the replays'
// check points that find the first poll where a run differs.
#include "actors/actors.h"
#include "display/display.h"
#include "driver/driver.h"
#include "field/field.h"
#include "input/input.h"
#include "magic/magic.h"
#include "save/save.h"
#include "screens/screens.h"
#include "sound/sound.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sys/stat.h>

namespace {

bool ValidValue(const StateRange &r, long long x) { return InRange(r, x, CellTileMask, TileCount); }

// What every listed table held when this program started, before any test.
std::vector<std::vector<long long>> Snapshot()
{
    std::vector<std::vector<long long>> all;
    for (int i = 0; i < StateVarCount(); i++) {
        const StateVar &v = StateVarAt(i);
        std::vector<long long> values;
        for (int e = 0; e < Elements(v); e++)
            values.push_back(Get(v, e));
        all.push_back(values);
    }
    return all;
}
const std::vector<std::vector<long long>> AtProgramStart = Snapshot();

// A value of element e that differs from its start value and is valid.
long long Other(const StateVar &v, int e, int salt)
{
    const StateRange &r = RangeOf(v, e);
    long long span = r.high - r.low + 1;
    for (int k = 1; k < 64; k++) {
        long long x = r.low + (v.start - r.low + k + salt) % span;
        if (r.check == CheckOneBit)
            x = 1LL << (4 + (k + salt) % 12);
        if (x != v.start && ValidValue(r, x))
            return x;
    }
    ADD_FAILURE() << v.name << " has no value other than its start";
    return v.start;
}

// Every loadable element gets a value of its own, unlike its start.
void Scribble()
{
    for (int i = 0; i < StateVarCount(); i++) {
        const StateVar &v = StateVarAt(i);
        if (v.life == LifeGame || v.life == LifeRun) {
            for (int e = 0; e < Elements(v); e++)
                Put(v, e, Other(v, e, e * 7 + i));
        }
    }
}

bool AtStart(const StateVar &v)
{
    for (int e = 0; e < Elements(v); e++)
        if (Get(v, e) != v.start)
            return false;
    return true;
}

// Where two dumps first differ, or "" when they agree in everything.
std::string FirstDifference(const JsonValue &a, const JsonValue &b)
{
    nlohmann::json patch = nlohmann::json::diff(b.json(), a.json());
    if (patch.empty())
        return "";
    const nlohmann::json &op = patch[0];
    std::string path = op["path"].get<std::string>();
    nlohmann::json::json_pointer at(path);
    std::string was = a.json().contains(at) ? a.json()[at].dump() : "nothing";
    std::string now = b.json().contains(at) ? b.json()[at].dump() : "nothing";
    return path + ": " + was + " against " + now;
}

std::string Text(const char *fmt, long long a)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, a);
    return buf;
}

} // namespace

TEST(StateList, KeysAreUniqueAndEveryStartValueIsValid)
{
    std::set<std::string> names = {"Loop"};
    ASSERT_GT(StateVarCount(), 100);
    for (int i = 0; i < StateVarCount(); i++) {
        const StateVar &v = StateVarAt(i);
        ASSERT_TRUE(v.name && *v.name);
        EXPECT_TRUE(names.insert(v.name).second) << v.name << " listed twice";
        EXPECT_GE(v.rank, 0);
        for (int d = 0; d < v.rank; d++)
            EXPECT_GT(v.count[d], 0) << v.name;
        for (int e = 0; e < Elements(v); e++)
            EXPECT_TRUE(ValidValue(RangeOf(v, e), v.start)) << v.name << "[" << e << "] starts outside its range";
        if (v.life == LifeAlias) {
            // another name for one element of a table listed before it
            bool found = false;
            for (int j = 0; j < i; j++)
                for (int e = 0; e < Elements(StateVarAt(j)); e++)
                    found |= StateVarAt(j).type == v.type &&
                             (const char *)StateVarAt(j).address +
                                     e * (v.type == StateByte ? 1 : 4) == (const char *)v.address;
            EXPECT_TRUE(found) << v.name;
            EXPECT_EQ(v.rank, 0) << v.name;
        }
    }
}

TEST(StateList, StartValuesAreWhatTheProgramStartsWith)
{
    ASSERT_EQ((int)AtProgramStart.size(), StateVarCount());
    for (int i = 0; i < StateVarCount(); i++) {
        const StateVar &v = StateVarAt(i);
        for (int e = 0; e < Elements(v); e++)
            ASSERT_EQ(AtProgramStart[i][e], v.start) << v.name << "[" << e << "]";
    }
}

TEST(StateReset, ProgramStartPutsEveryTableBack)
{
    HeadlessKit();
    Scribble();
    ResetGameState(ResetToProgramStart);
    for (int i = 0; i < StateVarCount(); i++) {
        const StateVar &v = StateVarAt(i);
        if (v.life == LifeGame || v.life == LifeRun) {
            EXPECT_TRUE(AtStart(v)) << v.name;
        }
    }
}

TEST(StateReset, ANewGameKeepsOnlyWhatRunsOnFromGameToGame)
{
    // The play time, a running SHIELD or TIME STOP and the drop cycle go on
    // into the next game; the random generator is never reseeded and the
    // present counter never reset; the save record (the masks with it) is
    // what LoadSave reads over; the display memory, the music's fades and
    // the button words live for the whole run; so does whatever a new game
    // does not set again (the hero's last take-off point, the player step's
    // previous buttons, the frame phases until the first field frame, the
    // paint marks of blocks that are not floor, the burst's last centre).
    const std::set<std::string> survivors = {
        "PlayFrames", "PlaySeconds", "PlayMinutes", "PlayHours", "SpellEffect",
        "SpellEffectTimer", "DropCycle", "RandomState", "PresentCounter",
        "SavedTotalExp", "SavedPlayHours", "SavedPlayMinutes", "SavedPlaySeconds",
        "SavedPlayFrames", "SavedMaxHp", "SavedMagicPointsMax", "SavedClearedOnce",
        "SavedProgressFlags", "SavedReserved", "SavedFormatMark", "KeyShot", "KeyJump",
        "KeyMagic", "KeyMenu", "DisplayFlags", "HpGaugeLength", "ExpGaugeLength",
        "ScrollPairs", "Sprites", "Layers", "HeldWord", "PreviousWord", "EffectGuard",
        "TrackVolume", "TrackFadeStep", "CurrentTrack", "PrevButtons", "ReturnX", "ReturnY",
        "ReturnRoomX", "ReturnRoomY", "FramePhase2", "FramePhase4", "FramePhase8",
        "FramePhase32", "PaintMap", "BurstX", "BurstY",
    };
    HeadlessKit();
    Scribble();
    ResetGameState(ResetForNewGame);
    for (int i = 0; i < StateVarCount(); i++) {
        const StateVar &v = StateVarAt(i);
        if (v.life != LifeGame && v.life != LifeRun)
            continue;
        bool kept = survivors.count(v.name) != 0;
        EXPECT_EQ(v.life == LifeRun, kept) << v.name;
        EXPECT_EQ(AtStart(v), !kept) << v.name;
    }
    HeadlessKit();
}

TEST(StateReset, TheNextGameOfARunKeepsOnlyWhatRunsOn)
{
    // A game that ends at once in the game over; QUIT; the title; START.
    std::string dir = MakeWorkDir("next_game");
    WriteFileText(dir + "/end.json",
                  "{\"PlayerHp\": 0, \"SpellEffect\": 1, \"SpellEffectTimer\": 1000, \"DropCycle\": 2, "
                  "\"PlayMinutes\": 5, \"ReturnX\": 77, \"TotalExp\": 1234, \"PlayerMaxHp\": 50, "
                  "\"ProgressFlags\": [255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, "
                  "255, 0, 0, 0, 0]}");
    WriteFileText(dir + "/r.txt", "40 NONE\n1 DOWN\n1 NONE\n1 Z\n1 NONE\n1 Z\n20 NONE\n");
    ASSERT_EQ(RunProgram(dir, "--headless --load-state end.json --play r.txt --dump-state s.json"), 0);
    JsonValue s = ReadDump(dir + "/s.json");
    ASSERT_EQ(s["Loop"].json(), "field");
    EXPECT_EQ(s["QuitRequest"].num(), 0);
    EXPECT_EQ(s["PlayerHp"].num(), 32);      // a new game, with the new game's values
    EXPECT_EQ(s["PlayerMaxHp"].num(), 32);
    EXPECT_EQ(s["TotalExp"].num(), 0);
    EXPECT_EQ(s["ProgressFlags"][0].num(), 0);
    EXPECT_EQ(s["ProgressFlags"][16].num(), 0);
    EXPECT_EQ(s["ProgressFlags"][20].num(), 255);
    EXPECT_EQ(s["ReturnX"].num(), 77);       // the last take-off of the game before
    EXPECT_EQ(s["PlayMinutes"].num(), 5);    // the play time counts on
    EXPECT_EQ(s["DropCycle"].num(), 2);
    EXPECT_EQ(s["SpellEffect"].num(), 1);    // the SHIELD runs on in the new game
    EXPECT_GT(s["SpellEffectTimer"].num(), 900);
    EXPECT_LT(s["SpellEffectTimer"].num(), 990);
}

TEST(StateLoop, KeepsThePlaceWhereTheWindowClosed)
{
    HeadlessKit();
    EnterLoop(LoopLevelEntry);
    EnterLoop(LoopField);
    EXPECT_EQ(CurrentLoop, LoopField);
    EnterLoop(LoopLevelEntry);
    CloseWindowForTest();   // the announcement's poll found the replay used up
    EnterLoop(LoopField);   // the field loop's frame wait that follows
    EXPECT_EQ(CurrentLoop, LoopLevelEntry);
    HeadlessKit();
    EXPECT_EQ(CurrentLoop, LoopField);
}

// --- state files, in this process -----------------------------------------

namespace {

// Writes `json` and reads it as --load-state would before start-up.
int CheckText(const std::string &json)
{
    MakeFolder("testwork/state");
    std::string file = "testwork/state/file-" + std::to_string(getpid()) + ".json";
    WriteFileText(file, json);
    int r = CheckStateFile(file.c_str());
    std::remove(file.c_str());
    return r;
}

std::string Values(const StateVar &v, int dim, int *e, const std::vector<long long> &x)
{
    if (dim == v.rank)
        return std::to_string(x[(*e)++]);
    std::string s = "[";
    for (int k = 0; k < v.count[dim]; k++)
        s += (k ? "," : "") + Values(v, dim + 1, e, x);
    return s + "]";
}

} // namespace

TEST(StateFile, EveryKeyIsLoadedAsGiven)
{
    HeadlessKit();
    // A value of its own for every element; PlayerHp is ActorHp[0].
    std::vector<std::vector<long long>> want(StateVarCount());
    std::string json = "{\"Loop\": \"field\"";
    long long heroHp = 0;
    for (int i = 0; i < StateVarCount(); i++) {
        const StateVar &v = StateVarAt(i);
        for (int e = 0; e < Elements(v); e++)
            want[i].push_back(Other(v, e, 3 * e + i));
        if (std::string(v.name) == "ActorHp")
            heroHp = want[i][0];
        if (v.life == LifeAlias)
            want[i][0] = heroHp;
        int e = 0;
        json += ",\n\"" + std::string(v.name) + "\": " + Values(v, 0, &e, want[i]);
    }
    json += "}\n";
    ASSERT_EQ(CheckText(json), 0);
    ASSERT_TRUE(StateFileWaiting());
    ResetGameState(ResetToProgramStart);
    ApplyStateFile();
    EXPECT_FALSE(StateFileWaiting());
    for (int i = 0; i < StateVarCount(); i++) {
        const StateVar &v = StateVarAt(i);
        if (v.life == LifeReport)   // the kit's handles stay the kit's
            continue;
        for (int e = 0; e < Elements(v); e++)
            ASSERT_EQ(Get(v, e), want[i][e]) << v.name << "[" << e << "]";
    }
    HeadlessKit();
}

TEST(StateFile, WhatFollowsFromTheFileFollowsIt)
{
    HeadlessKit();
    // The phases follow the counter unless given.
    ASSERT_EQ(CheckText("{\"FrameCounter\": 7, \"FramePhase32\": 3}"), 0);
    ApplyStateFile();
    EXPECT_EQ(FrameCounter, 7);
    EXPECT_EQ(FramePhase2, 1);
    EXPECT_EQ(FramePhase4, 3);
    EXPECT_EQ(FramePhase8, 7);
    EXPECT_EQ(FramePhase32, 3);

    // The status bar shows the file's points and weapon.
    HeadlessKit();
    ASSERT_EQ(CheckText("{\"MagicPoints\": [3, 0, 0, 0], \"WeaponElement\": 3, \"SpellEntry\": "
                        "[2, 0, 0, 0, 0, 0, 0, 0], \"SpellEntryCount\": 1}"), 0);
    ApplyStateFile();
    EXPECT_EQ(Layers[1][1][4], CellDigit0 + 3);
    EXPECT_EQ(Layers[1][16][18], CellLetterA + 'W' - 'A');   // "WIND  LV1"
    EXPECT_EQ(Layers[1][0][9], 56 + 2);                      // the entered right: 56 + its code

    // Another room is built from the file's place, and the file's own
    // actor slots win over what the build placed there.
    HeadlessKit();
    ASSERT_EQ(CheckText("{\"RoomX\": 4, \"RoomY\": 3, \"ActorKind\": [0, 7, 255, 255, 255, 255, "
                        "255, 255, 255]}"), 0);
    ApplyStateFile();
    EXPECT_EQ(RoomCode, RoomDescriptors[3 * 8 + 4].code);
    for (int r = 0; r < 16; r++)
        for (int c = 0; c < 16; c++)
            if (RoomBlockType(MapWorld, 4, 3, c, r) == 15) {   // a wall
                ASSERT_EQ(RoomMap[r * 16 + c], BlockWall) << c << ", " << r;
            }
    EXPECT_EQ(ActorKind[1], 7);
    EXPECT_EQ(ActorKind[2], KindEmpty);
    EXPECT_EQ(DisplayFlags, DisplayUnblanked);
    HeadlessKit();
}

TEST(StateFile, MusicPlaysAndFadesOnAsTheFileSays)
{
    HeadlessKit();
    InitAudio(false);
    LoadSounds();
    PlayMusic(TrackWorld);   // what the new game started

    // A track alone: that one plays, at once, and the new game's stops.
    ASSERT_EQ(CheckText("{\"CurrentTrack\": 2}"), 0);
    ApplyStateFile();
    EXPECT_EQ(IsSoundPlaying(TrackHandles[0]), 0);
    EXPECT_EQ(IsSoundPlaying(TrackHandles[2]), 1);
    EXPECT_EQ(TrackVolume[2], MusicVolume);
    EXPECT_EQ(TrackVolume[0], 0);

    // Mid-fade: the fading track plays on and fades out frame by frame,
    // as SoundTick would have done it without the dump in between.
    ASSERT_EQ(CheckText("{\"CurrentTrack\": 1, \"TrackVolume\": [40, 90, 0, 0, 0], "
                        "\"TrackFadeStep\": [-1, 1, -5, 0, 0]}"), 0);
    ApplyStateFile();
    EXPECT_EQ(IsSoundPlaying(TrackHandles[0]), 1);
    EXPECT_EQ(IsSoundPlaying(TrackHandles[1]), 1);
    EXPECT_EQ(IsSoundPlaying(TrackHandles[2]), 0);   // faded out already: silent
    for (int i = 0; i < 39; i++)
        SoundTick();
    EXPECT_EQ(TrackVolume[0], 1);
    EXPECT_EQ(IsSoundPlaying(TrackHandles[0]), 1);
    SoundTick();
    EXPECT_EQ(TrackVolume[0], 0);
    EXPECT_EQ(IsSoundPlaying(TrackHandles[0]), 0);
    EXPECT_EQ(TrackVolume[1], MusicVolume);
    EndAudio();
    HeadlessKit();
}

// --- state files through the real program --------------------------------

TEST(StateFile, BadFilesStopTheProgramWithOneLine)
{
    const struct {
        const char *name, *text, *said;
    } cases[] = {
        {"not_json", "this is no JSON\n", "not a state file"},
        {"empty", "", "empty"},
        {"cut_off", "{\"ActorX\": [1, 2,", "not a state file"},
        {"after_end", "{\"RoomX\": 1} {", "text after the end"},
        {"elsewhere", "{\"Loop\": \"levelentry\"}", "Loop: the state was taken in \"levelentry\""},
        {"no_loop", "{\"Loop\": \"lunch\"}", "Loop: no loop"},
        {"unknown_key", "{\"RoomZ\": 1}", "RoomZ: no such key"},
        {"twice", "{\"RoomX\": 1, \"RoomX\": 1}", "RoomX: given twice"},
        {"a_string", "{\"RoomX\": \"1\"}", "RoomX: expected a whole number"},
        {"a_fraction", "{\"RoomX\": 1.5}", "RoomX: expected a whole number"},
        {"not_a_list", "{\"ActorX\": 5}", "ActorX: expected a list of 9"},
        {"short_list", "{\"ActorX\": [1, 2, 3]}", "ActorX: expected a list of 9"},
        {"long_list", "{\"ShotKind\": [0, 0, 0, 0, 0, 0]}", "ShotKind: expected a list of 5"},
        {"kind", "{\"ActorKind\": [0, 0, 256, 0, 0, 0, 0, 0, 0]}", "ActorKind[2]: 256 is out of range 0..255"},
        {"tile", "{\"Sprites\": [[0, 0, 0], [464, 0, 0]]}", "Sprites[1][0]: 464 names tile 464"},
        {"slot", "{\"ShotTarget\": [0, 9, 0, 0, 0]}", "ShotTarget[1]: 9 is out of range 0..8"},
        {"room", "{\"RoomY\": 8}", "RoomY: 8 is out of range 0..7"},
        {"mask", "{\"KeyJump\": 48}", "KeyJump: 48 is not a single button bit"},
        {"alias", "{\"ActorHp\": [5, 0, 0, 0, 0, 0, 0, 0, 0], \"PlayerHp\": 6}", "PlayerHp: 6, where ActorHp"},
        {"nested_layer", "{\"Layers\": [[], [], [], []]}", "Layers[0]: expected a list of 32"},
    };
    for (auto &c : cases) {
        std::string dir = MakeWorkDir(std::string("badstate_") + c.name);
        WriteFileText(dir + "/bad.json", c.text);
        EXPECT_EQ(RunProgram(dir, "--headless --load-state bad.json --dump-state out.json "
                                  "--screenshot out.png --record out.txt"), 2) << c.name;
        std::string err = ReadFileText(dir + "/stderr.txt");
        EXPECT_NE(err.find(c.said), std::string::npos) << c.name << ": " << err;
        EXPECT_EQ(err.rfind("quarrowind: bad.json: ", 0), 0u) << c.name << ": " << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.name << ": " << err;
        struct stat st;
        for (const char *written : {"qdww.sav", "out.json", "out.png", "out.txt"})
            EXPECT_NE(stat((dir + "/" + written).c_str(), &st), 0) << c.name << " wrote " << written;
    }
    // Refused before the kit starts: with no video driver to open a window
    // the program would otherwise end at the window (255), not at the file.
    std::string dir = MakeWorkDir("badstate_window");
    WriteFileText(dir + "/bad.json", "{\"RoomZ\": 1}");
    SetEnv("SDL_VIDEODRIVER", "no-such-driver");
    EXPECT_EQ(RunProgram(dir, "--frames 1 --load-state bad.json"), 2);
    EXPECT_EQ(RunProgram(dir, "--frames 1"), 255);   // the window cannot open there
    UnsetEnv("SDL_VIDEODRIVER");
    EXPECT_EQ(RunProgram(dir, "--headless --load-state missing.json"), 2);
    EXPECT_NE(ReadFileText(dir + "/stderr.txt").find("missing.json"), std::string::npos);
}

TEST(StateFile, AStateTakenOutsideTheFieldIsRefused)
{
    std::string dir = MakeWorkDir("state_title");
    // Seven frames end in the title's first pause.
    ASSERT_EQ(RunProgram(dir, "--headless --frames 7 --dump-state title.json"), 255);
    JsonValue s = ReadDump(dir + "/title.json");
    EXPECT_EQ(s["Loop"].json(), "title");
    std::remove((dir + "/qdww.sav").c_str());
    EXPECT_EQ(RunProgram(dir, "--headless --load-state title.json"), 2);
    EXPECT_NE(ReadFileText(dir + "/stderr.txt").find("\"title\""), std::string::npos);
    struct stat st;
    EXPECT_NE(stat((dir + "/qdww.sav").c_str(), &st), 0);
}

// --- a run split in two ends as the whole run does -------------------------

namespace {

struct Poll {
    long long count;
    std::string word;
};

std::string ReplayText(const std::vector<Poll> &runs)
{
    std::string s;
    for (auto &r : runs)
        s += std::to_string(r.count) + " " + r.word + "\n";
    return s;
}

// The first `polls` polls of a replay, and the rest.
void SplitRuns(const std::vector<Poll> &runs, long long polls, std::vector<Poll> &first,
               std::vector<Poll> &rest)
{
    for (auto r : runs) {
        long long take = std::min(r.count, polls);
        if (take > 0)
            first.push_back({take, r.word});
        if (r.count > take)
            rest.push_back({r.count - take, r.word});
        polls -= take;
    }
}

// The state of a hero standing in a room: the room follows from the file.
std::string Standing(int map, int level, int rx, int ry, int x, int y, int track)
{
    char buf[512];
    std::snprintf(buf, sizeof buf,
                  "{\"CurrentMap\": %d, \"LevelIndex\": %d, \"RoomX\": %d, \"RoomY\": %d, "
                  "\"ActorX\": [%d, 0, 0, 0, 0, 0, 0, 0, 0], \"ActorY\": [%d, 0, 0, 0, 0, 0, 0, 0, 0], "
                  "\"CurrentTrack\": %d",
                  map, level, rx, ry, x, y, track);
    return buf;
}

// The hero's place with his feet on block (c, r): x + 10 .. x + 20, y + 8 .. y + 16.
int FeetX(int c) { return 16 * c - 8; }
int FeetY(int r) { return 16 * r - 4; }

// A conveyor block of the world map, away from the room's edges.
bool FindConveyor(int *rx, int *ry, int *c, int *r)
{
    for (int room = 0; room < 64; room++)
        for (int b = 0; b < 256; b++) {
            int t = RoomBlockType(MapWorld, room % 8, room / 8, b % 16, b / 16);
            if (t >= 8 && t <= 11 && b % 16 > 1 && b % 16 < 14 && b / 16 > 1 && b / 16 < 14) {
                *rx = room % 8;
                *ry = room / 8;
                *c = b % 16;
                *r = b / 16;
                return true;
            }
        }
    return false;
}

// A level entrance of the world map, and a block inside its hole.
bool FindEntrance(int *rx, int *ry, int *c, int *r)
{
    for (int room = 0; room < 64; room++) {
        int code = RoomDescriptors[room].code;
        if (code <= RoomEntrance || code > RoomEntrance + 8)
            continue;
        for (int b = 0; b < 256; b++)
            if (RoomBlockType(MapWorld, room % 8, room / 8, b % 16, b / 16) == 7 && b % 16 >= 3 && b / 16 >= 3) {
                *rx = room % 8;
                *ry = room / 8;
                *c = b % 16 - 1;   // the hole is the 4 x 4 up to its corner block
                *r = b / 16 - 1;
                return true;
            }
    }
    return false;
}

// A hole of the level map, which leads back to the world, and its level.
bool FindLevelExit(int *level, int *rx, int *ry, int *c, int *r)
{
    for (int room = 64; room < 128; room++)
        for (int b = 0; b < 256; b++)
            if (RoomBlockType(MapLevel, room % 8, room / 8, b % 16, b / 16) == 7 && b % 16 >= 3 && b / 16 >= 3) {
                *rx = room % 8;
                *ry = room / 8 - 8;
                *c = b % 16 - 1;
                *r = b / 16 - 1;
                *level = -1;
                for (int l = 0; l < 8; l++)
                    for (int cy = 0; cy < 8; cy++)
                        for (int cx = 0; cx < 8; cx++)
                            if ((LevelMapRecords[l][cy] >> (7 - cx) & 1) &&
                                ((cx - LevelMapRecords[l][8]) % 8 + 8) % 8 == *rx &&
                                ((cy - LevelMapRecords[l][9]) % 8 + 8) % 8 == *ry)
                                *level = l;
                if (*level >= 0)
                    return true;
            }
    return false;
}

// The same, with that entrance open.
std::string OnOpenEntrance(int rx, int ry, int c, int r)
{
    std::string flags = "[";
    for (int b = 0; b < 25; b++)
        flags += (b ? ", " : "") + std::to_string(b == 20 ? 255 : b == ry ? 1 << rx : 0);
    return Standing(MapWorld, -1, rx, ry, FeetX(c), FeetY(r), TrackWorld) + ", \"ProgressFlags\": " + flags + "]}";
}

} // namespace

TEST(Continuation, ARunSplitAnywhereEndsAsTheWholeRun)
{
    int crx = 0, cry = 0, cc = 0, cr = 0, erx = 0, ery = 0, ec = 0, er = 0;
    ASSERT_TRUE(FindConveyor(&crx, &cry, &cc, &cr));
    ASSERT_TRUE(FindEntrance(&erx, &ery, &ec, &er));
    int xl = 0, xrx = 0, xry = 0, xc = 0, xr = 0;
    ASSERT_TRUE(FindLevelExit(&xl, &xrx, &xry, &xc, &xr));
    const int *level1 = LevelEntryTable[1];
    // hero x, y, facing, scroll x, y, room x, y
    std::string inLevel = Standing(MapLevel, 0, level1[5], level1[6], level1[0], level1[1], TrackLevel);
    const struct Case {
        const char *name;
        std::string base;   // a state file to start from, or the title
        std::vector<Poll> replay;
        long long split;
        const char *at;     // a key of the first half's dump...
        int index;
        long long low, high;   // ...and where its value must lie at the split
    } cases[] = {
        {"jump", "", {{1, "NONE"}, {1, "Z"}, {30, "UP"}, {1, "UP+X"}, {40, "LEFT"}, {20, "DOWN"}},
         2 + 30 + 1 + 5, "ActorZ", 0, -40, -1},
        {"conveyor", Standing(MapWorld, -1, crx, cry, FeetX(cc), FeetY(cr), TrackWorld) + "}",
         {{40, "NONE"}, {10, "RIGHT"}}, 3, "RoomX", -1, crx, crx},
        // Into a level: split while the world's track fades out under the level's.
        {"entry", OnOpenEntrance(erx, ery, ec, er), {{100, "NONE"}, {30, "DOWN"}}, 20,
         "TrackVolume", 0, 50, 89},
        // Out of a level: the level's track fades under the world's.
        {"exit", Standing(MapLevel, xl, xrx, xry, FeetX(xc), FeetY(xr), TrackLevel) + "}", {{100, "NONE"}}, 30,
         "TrackVolume", 1, 50, 89},
        {"level", inLevel + "}", {{50, "UP"}, {1, "UP+X"}, {60, "RIGHT"}, {30, "DOWN+LEFT"}},
         53, "ActorZ", 0, -40, -1},
    };
    for (const Case &c : cases) {
        std::string dir = MakeWorkDir(std::string("split_") + c.name);
        std::vector<Poll> first, rest;
        SplitRuns(c.replay, c.split, first, rest);
        WriteFileText(dir + "/whole.txt", ReplayText(c.replay));
        WriteFileText(dir + "/first.txt", ReplayText(first));
        WriteFileText(dir + "/rest.txt", ReplayText(rest));
        std::string base;
        if (!c.base.empty()) {
            WriteFileText(dir + "/base.json", c.base);
            base = "--load-state base.json ";
        }
        ASSERT_EQ(RunProgram(dir, "--headless " + base + "--play whole.txt --dump-state whole.json"), 0)
            << c.name << ReadFileText(dir + "/stderr.txt");
        std::remove((dir + "/qdww.sav").c_str());
        ASSERT_EQ(RunProgram(dir, "--headless " + base + "--play first.txt --dump-state first.json"), 0)
            << c.name;
        ASSERT_EQ(RunProgram(dir, "--headless --load-state first.json --play rest.txt --dump-state rest.json"), 0)
            << c.name << ReadFileText(dir + "/stderr.txt");
        JsonValue whole = ReadDump(dir + "/whole.json");
        JsonValue half = ReadDump(dir + "/first.json");
        JsonValue end = ReadDump(dir + "/rest.json");
        ASSERT_TRUE(half.has(c.at)) << c.name;
        long long v = c.index < 0 ? half[c.at].num() : half[c.at][c.index].num();
        EXPECT_GE(v, c.low) << c.name << ": the split is not where it should be";
        EXPECT_LE(v, c.high) << c.name << ": the split is not where it should be";
        EXPECT_EQ(half["Loop"].json(), "field") << c.name;
        ASSERT_GT(whole.size(), 100u) << c.name;
        EXPECT_EQ(FirstDifference(whole, end), "") << c.name;
    }
}

// The long walk of the world, split at polls spread over it: wherever a
// run stops, its dump plays on to the same end.
TEST(Continuation, TheWorldWalkSplitAnywhereEndsTheSame)
{
    std::string source = std::string(QW_SOURCE_DIR) + "/tests/replays/";
    std::vector<Poll> runs;
    std::stringstream lines(ReadFileText(source + "world.txt"));
    long long total = 0;
    for (std::string line; std::getline(lines, line);) {
        long long n = 0;
        char word[32] = "";
        if (line[0] != '#' && std::sscanf(line.c_str(), "%lld %31s", &n, word) == 2) {
            runs.push_back({n, word});
            total += n;
        }
    }
    ASSERT_GT(total, 5000);
    std::string dir = MakeWorkDir("split_world");
    WriteFileText(dir + "/world.json", ReadFileText(source + "world.json"));
    WriteFileText(dir + "/whole.txt", ReplayText(runs));
    ASSERT_EQ(RunProgram(dir, "--headless --load-state world.json --play whole.txt --dump-state whole.json"), 0);
    JsonValue whole = ReadDump(dir + "/whole.json");
    for (long long split : {total / 7, total / 3, total / 2, total - 100}) {
        std::vector<Poll> first, rest;
        SplitRuns(runs, split, first, rest);
        WriteFileText(dir + "/first.txt", ReplayText(first));
        WriteFileText(dir + "/rest.txt", ReplayText(rest));
        std::remove((dir + "/qdww.sav").c_str());
        ASSERT_EQ(RunProgram(dir, "--headless --load-state world.json --play first.txt --dump-state first.json"), 0);
        ASSERT_EQ(RunProgram(dir, "--headless --load-state first.json --play rest.txt --dump-state rest.json"), 0)
            << split << ": " << ReadFileText(dir + "/stderr.txt");
        EXPECT_EQ(FirstDifference(whole, ReadDump(dir + "/rest.json")), "") << "split after poll " << split;
    }
}

// Fights of the long replays, split where enemies or a boss, shots and
// (where asked) bullets are all in play: the dump of the first half, loaded
// with the rest, ends where the unbroken run ends. The split is found in
// the window the replay's own notes give, so the replays can be made anew.
TEST(Continuation, AFightSplitInItsMiddleEndsAsTheWholeRun)
{
    std::string source = std::string(QW_SOURCE_DIR) + "/tests/replays/";
    const struct Case {
        const char *name;     // tests/replays/NAME.txt, from NAME.json if there is one
        const char *from, *to;   // notes of the replay around the fight
        bool boss, bullets;
    } cases[] = {
        // From the title: the hover shooter and the hopper of the standing stones.
        {"firstlevel", "took item 42", "killed what the weapon hurts", false, true},
        // ...and, in the same run, level 1's boss and its hands.
        {"firstlevel", "the fight starts", "the boss is beaten", true, false},
        // The crystal eye, whose shards fire.
        {"boss2", "# fight ", nullptr, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + c.from);
        std::string text = ReadFileText(source + c.name + ".txt");
        std::string state = ReadFileText(source + c.name + ".json");
        ASSERT_FALSE(text.empty());
        long long from = -1, to = -1;
        if (c.to) {
            auto note = [&](const char *what) {
                size_t at = text.find(std::string(": ") + what);
                size_t line = at == std::string::npos ? at : text.rfind("# poll ", at);
                long long poll = -1;
                if (line != std::string::npos)
                    std::sscanf(text.c_str() + line, "# poll %lld", &poll);
                return poll;
            };
            from = note(c.from);
            to = note(c.to);
        } else {
            size_t at = text.find(c.from);
            if (at != std::string::npos)
                std::sscanf(text.c_str() + at, "# fight %lld %lld", &from, &to);
        }
        ASSERT_GT(from, 0) << "the replay has lost its notes";
        ASSERT_GT(to, from);
        std::vector<Poll> runs;
        std::stringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            long long n = 0;
            char word[32] = "";
            if (line[0] != '#' && std::sscanf(line.c_str(), "%lld %31s", &n, word) == 2)
                runs.push_back({n, word});
        }
        std::string dir = MakeWorkDir(std::string("split_fight_") + c.name + (c.boss ? "_boss" : ""));
        std::string base;
        if (!state.empty()) {
            WriteFileText(dir + "/base.json", state);
            base = "--load-state base.json ";
        }
        WriteFileText(dir + "/whole.txt", ReplayText(runs));
        ASSERT_EQ(RunProgram(dir, "--headless " + base + "--play whole.txt --dump-state whole.json"), 0);
        JsonValue whole = ReadDump(dir + "/whole.json");

        // The first moment from the fight's middle on with everything in the air.
        long long split = -1;
        std::vector<Poll> first, rest;
        for (long long k = (from + to) / 2; k < to && split < 0; k += 7) {
            first.clear();
            rest.clear();
            SplitRuns(runs, k, first, rest);
            WriteFileText(dir + "/first.txt", ReplayText(first));
            std::remove((dir + "/qdww.sav").c_str());
            ASSERT_EQ(RunProgram(dir, "--headless " + base + "--play first.txt --dump-state first.json"), 0);
            JsonValue half = ReadDump(dir + "/first.json");
            int foes = 0, shots = 0, bullets = 0;
            for (int s = 1; s <= 6; s++) {
                long long kind = half["ActorKind"][s].num(), hp = half["ActorHp"][s].num();
                foes += (kind >= KindFirstEnemy && kind <= KindLastEnemy && hp > 0) ||
                        (kind >= KindFirstBoss && kind <= KindLastBoss && hp > 0 && hp < HpUntouchable);
            }
            for (int s = 0; s < ShotSlots; s++)
                shots += half["ShotKind"][s].num() > 0;
            for (int b = 0; b < BulletSlots; b++)
                bullets += half["BulletKind"][b].num() > 0;
            if (half["Loop"].json() == "field" && half["BossFight"].num() == c.boss && foes > 0 && shots > 0 &&
                (bullets > 0 || !c.bullets))
                split = k;
        }
        ASSERT_GT(split, 0) << "no moment between polls " << from << " and " << to
                            << " with foes, shots" << (c.bullets ? " and bullets" : "") << " in play";
        WriteFileText(dir + "/rest.txt", ReplayText(rest));
        ASSERT_EQ(RunProgram(dir, "--headless --load-state first.json --play rest.txt --dump-state rest.json"), 0)
            << "split after poll " << split << ": " << ReadFileText(dir + "/stderr.txt");
        EXPECT_EQ(FirstDifference(whole, ReadDump(dir + "/rest.json")), "") << "split after poll " << split;
    }
}

// The moments the split runs above are taken at are what they claim to be.
TEST(Continuation, TheMomentsAreWhatTheyClaim)
{
    int crx = 0, cry = 0, cc = 0, cr = 0, erx = 0, ery = 0, ec = 0, er = 0;
    ASSERT_TRUE(FindConveyor(&crx, &cry, &cc, &cr));
    ASSERT_TRUE(FindEntrance(&erx, &ery, &ec, &er));
    std::string dir = MakeWorkDir("split_moments");
    WriteFileText(dir + "/conveyor.json", Standing(MapWorld, -1, crx, cry, FeetX(cc), FeetY(cr), TrackWorld) + "}");
    WriteFileText(dir + "/entrance.json", OnOpenEntrance(erx, ery, ec, er));
    WriteFileText(dir + "/r.txt", "3 NONE\n");
    ASSERT_EQ(RunProgram(dir, "--headless --load-state conveyor.json --play r.txt --dump-state c.json"), 0);
    JsonValue c = ReadDump(dir + "/c.json");
    EXPECT_EQ(c["RoomX"].num(), crx);
    EXPECT_EQ(c["RoomY"].num(), cry);
    EXPECT_TRUE(c["ActorX"][0].num() != FeetX(cc) || c["ActorY"][0].num() != FeetY(cr))
        << "standing still on a conveyor";
    ASSERT_EQ(RunProgram(dir, "--headless --load-state entrance.json --play r.txt --dump-state e.json"), 0);
    JsonValue e = ReadDump(dir + "/e.json");
    EXPECT_EQ(e["CurrentMap"].num(), MapLevel);
    EXPECT_EQ(e["CurrentTrack"].num(), TrackLevel);
    EXPECT_EQ(e["TrackFadeStep"][TrackWorld].num(), -1);   // fading out slowly
}

// --- replays with check points ---------------------------------------------

TEST(Checkpoints, ARecordingFindsTheFirstPollThatDiffers)
{
    std::string dir = MakeWorkDir("checkpoints");
    WriteFileText(dir + "/in.txt", "1 NONE\n1 Z\n100 RIGHT\n60 UP\n1 UP+X\n80 LEFT\n");
    ASSERT_EQ(RunProgram(dir, "--headless --play in.txt --record rec.txt --dump-state a.json"), 0);
    std::string rec = ReadFileText(dir + "/rec.txt");
    // Every 60 polls: the whole state's hash, and the tables that changed
    // (all of them at the first).
    for (long long poll : {60, 120, 180, 240})
        EXPECT_NE(rec.find(Text("\n# hash %lld ", poll)), std::string::npos) << poll;
    EXPECT_EQ(rec.find("\n# hash 300 "), std::string::npos);
    size_t vars = rec.find("\n# vars 60 ");
    ASSERT_NE(vars, std::string::npos);
    std::string first = rec.substr(vars, rec.find('\n', vars + 1) - vars);
    for (int i = 0; i < StateVarCount(); i++) {
        const StateVar &v = StateVarAt(i);
        bool hashed = v.life == LifeGame || v.life == LifeRun;
        EXPECT_EQ(first.find(std::string(" ") + v.name + "=") != std::string::npos, hashed) << v.name;
    }

    // Played back it agrees at every check point.
    std::remove((dir + "/qdww.sav").c_str());
    ASSERT_EQ(RunProgram(dir, "--headless --play rec.txt --dump-state b.json"), 0)
        << ReadFileText(dir + "/stderr.txt");
    EXPECT_EQ(FirstDifference(ReadDump(dir + "/a.json"),
                              ReadDump(dir + "/b.json")), "");

    // One poll changed in the middle (poll 150 walks up-left instead of
    // up): the check point at 180 is the first to differ, and it names
    // what differs.
    std::string edited;
    long long poll = 0;
    std::stringstream lines(rec);
    for (std::string line; std::getline(lines, line);) {
        long long n = 0;
        char word[32] = "";
        if (line[0] != '#' && std::sscanf(line.c_str(), "%lld %31s", &n, word) == 2 && poll < 150 &&
            poll + n >= 150) {
            long long before = 149 - poll;
            if (before > 0)
                edited += std::to_string(before) + " " + word + "\n";
            edited += "1 0xA\n";
            if (n - before - 1 > 0)
                edited += std::to_string(n - before - 1) + " " + word + "\n";
        } else {
            edited += line + "\n";
        }
        if (line[0] != '#')
            poll += n;
    }
    WriteFileText(dir + "/edited.txt", edited);
    std::remove((dir + "/qdww.sav").c_str());
    EXPECT_EQ(RunProgram(dir, "--headless --play edited.txt --dump-state c.json"), 3);
    std::string err = ReadFileText(dir + "/stderr.txt");
    EXPECT_NE(err.find("edited.txt: poll 180 differs"), std::string::npos) << err;
    EXPECT_NE(err.find(" ActorX"), std::string::npos) << err;
    EXPECT_EQ(err.find(" RoomMap"), std::string::npos) << err;
    JsonValue c = ReadDump(dir + "/c.json");
    EXPECT_EQ(c["ExitStatus"].num(), 3);   // the dump is of the check point

    // A damaged check line is refused like any damaged replay line.
    WriteFileText(dir + "/damaged.txt", "1 NONE\n# hash 60 nothex\n");
    EXPECT_EQ(RunProgram(dir, "--headless --play damaged.txt"), 255);
    EXPECT_NE(ReadFileText(dir + "/stderr.txt").find("damaged.txt:2:"), std::string::npos);
}

// --- the long replays of tests/replays ---------------------------------------

TEST(LongReplays, PlayAsRecorded)
{
    // Each NAME.txt plays from NAME.json when there is one, else from the
    // title, and must agree with every check point it holds.
    std::string source = std::string(QW_SOURCE_DIR) + "/tests/replays/";
    std::vector<std::string> names;
    std::string list = ReadFileText(source + "LIST");
    std::stringstream ss(list);
    for (std::string name; ss >> name;)
        names.push_back(name);
    ASSERT_GE(names.size(), 2u) << "tests/replays/LIST names no replays";
    for (const std::string &name : names) {
        std::string replay = ReadFileText(source + name + ".txt");
        ASSERT_FALSE(replay.empty()) << "tests/replays/" << name << ".txt is missing";
        size_t points = 0;
        for (size_t at = replay.find("\n# hash "); at != std::string::npos; at = replay.find("\n# hash ", at + 1))
            points++;
        EXPECT_GE(points, 10u) << name << ".txt has lost its check points";
        std::string dir = MakeWorkDir("long_" + name);
        WriteFileText(dir + "/" + name + ".txt", replay);
        std::string args = "--headless --play " + name + ".txt --dump-state end.json";
        std::string state = ReadFileText(source + name + ".json");
        if (!state.empty()) {
            WriteFileText(dir + "/" + name + ".json", state);
            args += " --load-state " + name + ".json";
        }
        EXPECT_EQ(RunProgram(dir, args), 0)
            << "tests/replays/" << name << ".txt: " << ReadFileText(dir + "/stderr.txt")
            << "If the game was changed on purpose, play the long replays anew with "
               "tools/rerecord-replays.";
        EXPECT_EQ(ReadDump(dir + "/end.json")["Loop"].json(), "field") << name;
    }
}

// --- the developer guide's table of the keys -----------------------------------------

namespace {

std::string RangeText(const StateRange &r)
{
    if (r.check == CheckCellWord)
        return "cell word";
    std::string s = r.low == StateAnyInt.low && r.high == StateAnyInt.high
                        ? "any int"
                        : std::to_string(r.low) + ".." + std::to_string(r.high);
    return r.check == CheckOneBit ? s + ", one bit" : s;
}

// One row per run of keys of the same list that share everything else.
std::string KeyTable()
{
    std::string table = "| keys | each | values | at start | a new game |\n|---|---|---|---|---|\n";
    std::string keys, last;
    auto flush = [&]() {
        if (!keys.empty())
            table += "| " + keys + " | " + last + " |\n";
        keys.clear();
    };
    for (int i = 0; i < StateVarCount(); i++) {
        const StateVar &v = StateVarAt(i);
        std::string shape;
        for (int d = 0; d < v.rank; d++)
            shape += "[" + std::to_string(v.count[d]) + "]";
        std::string values;
        if (v.fields) {
            shape.resize(shape.rfind('['));
            values = "[";
            for (int f = 0; f < v.count[v.rank - 1]; f++)
                values += (f ? ", " : "") + RangeText(v.fields[f]);
            values += "]";
        } else {
            values = RangeText(v.range);
        }
        std::string life = v.life == LifeGame ? "reset" : v.life == LifeRun ? "kept"
                                                                           : "dumped, never loaded";
        for (int j = 0; j < i && v.life == LifeAlias; j++)
            for (int e = 0; e < Elements(StateVarAt(j)); e++)
                if ((const char *)StateVarAt(j).address + 4 * e == (const char *)v.address)
                    life = "another name for `" + std::string(StateVarAt(j).name) + "`[" +
                           std::to_string(e) + "]";
        std::string rest = (shape.empty() ? "one" : shape) + " | " + values + " | " +
                           std::to_string(v.start) + " | " + life;
        if (rest != last)
            flush();
        keys += (keys.empty() ? "`" : ", `") + std::string(v.name) + "`";
        last = rest;
    }
    flush();
    return table;
}

} // namespace

TEST(StateGuide, ListsEveryKeyWithItsValues)
{
    std::string guide = ReadFileText(std::string(QW_SOURCE_DIR) + "/docs/DEVELOPING.md");
    const std::string open = "<!-- state keys -->\n", close = "<!-- end of state keys -->";
    size_t a = guide.find(open), b = guide.find(close);
    ASSERT_NE(a, std::string::npos) << "docs/DEVELOPING.md has no " << open;
    ASSERT_NE(b, std::string::npos) << "docs/DEVELOPING.md has no " << close;
    std::string shown = guide.substr(a + open.size(), b - a - open.size());
    std::string table = KeyTable();
    if (shown != table) {
        MakeFolder("testwork");
        WriteFileText("testwork/state-keys.md", table);
    }
    EXPECT_EQ(shown, table) << "The table of state keys in docs/DEVELOPING.md is not the game's: paste "
                               "build/testwork/state-keys.md between its markers.";
}

// The rules every walk of the lists uses, over tables of the test's own
// with the answers written out, so that a wrong rule cannot agree with a
// copy of itself.
TEST(StateRules, ElementsGetPutRangeOfAndInRangeOnWrittenOutCases)
{
    int ints[2][3] = {{1, -2, 3}, {4, 5, -6}};
    unsigned char bytes[4] = {0, 127, 200, 255};
    unsigned words[2] = {0xFFFFFFFFu, 7};
    int one = 9;
    const StateRange fields[3] = {{0, 10}, {-5, 5}, {100, 200}};
    const StateVar vi = StateRow("ints", ints, StateAnyInt), vb = StateRow("bytes", bytes, StateByteValue);
    const StateVar vu = StateRow("words", words, StateRange{0, 0xFFFFFFFFLL});
    const StateVar vf = StateRow("fields", ints, fields), v1 = StateRow("one", one, StateFlag);

    EXPECT_EQ(Elements(vi), 6);
    EXPECT_EQ(Elements(vb), 4);
    EXPECT_EQ(Elements(v1), 1);
    EXPECT_EQ(Get(vi, 1), -2);
    EXPECT_EQ(Get(vi, 5), -6);   // row by row: [1][2]
    EXPECT_EQ(Get(vb, 3), 255);
    EXPECT_EQ(Get(vu, 0), 4294967295LL);
    EXPECT_EQ(Get(v1, 0), 9);
    Put(vi, 4, -77);
    Put(vb, 1, 300);             // an element keeps what its type holds
    Put(vu, 1, 4294967295LL);
    EXPECT_EQ(ints[1][1], -77);
    EXPECT_EQ(bytes[1], 44);
    EXPECT_EQ(words[1], 0xFFFFFFFFu);
    EXPECT_EQ(ints[0][0] + ints[0][1] + ints[0][2] + ints[1][0] + ints[1][2], 0);   // nothing else moved

    EXPECT_EQ(RangeOf(vf, 0).high, 10);
    EXPECT_EQ(RangeOf(vf, 4).low, -5);   // [1][1]: the innermost index names the field
    EXPECT_EQ(RangeOf(vf, 5).low, 100);
    EXPECT_EQ(RangeOf(vi, 5).low, StateAnyInt.low);

    const struct { StateRange r; long long x; bool in; } cases[] = {
        {{0, 10}, 10, true},   {{0, 10}, 11, false},  {{0, 10}, -1, false}, {{-5, 5}, -5, true},
        {{1, 64, CheckOneBit}, 1, true}, {{1, 64, CheckOneBit}, 64, true}, {{1, 64, CheckOneBit}, 48, false},
        {{1, 64, CheckOneBit}, 0, false}, {{1, 64, CheckOneBit}, 128, false},
        {{0, 0xFFFF, CheckCellWord}, 463, true}, {{0, 0xFFFF, CheckCellWord}, 464, false},
        {{0, 0xFFFF, CheckCellWord}, 0x200 + 463, true}, {{0, 0xFFFF, CheckCellWord}, 511, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(InRange(c.r, c.x, 511, 464), c.in) << c.r.low << ".." << c.r.high << " " << c.x;
}
