// SPDX-License-Identifier: MIT
// test_magic.cpp -- casting: every spell entered as button presses through
// the hero's step, with its cost, its sound, its flash or shake and its
// effect, and every refusal leaving the game as it was.
#include "fieldfixture.h"
#include "savefile.h"
#include "testutil.h"

#include "screens/screens.h"
#include "sound/sound.h"

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

// F I W S element blocks, c cracked, h hard, f false wall, x hidden hole.
const std::initializer_list<const char *> PlainRoom = {
    "################",
    "#..............#",
    "#.FIWS..ch.....#",
    "#..............#",
    "#..f.......x...#",
    "#..............#",
};

// Holds a game in which every spell can be cast, and drives it through the hero's step. The order
// is EnterSpell, Hush, Cast, then Heard and the checks: Hush must come after the entry and before
// the cast, or sounds made while entering count as the cast's own.
class Magic : public FieldTest {
protected:
    // Besides gtest's own call, EverySpellAndEveryRefusal calls this at the top of each case, so
    // whatever a cast changes and a later case depends on has to be put back here.
    void SetUp() override
    {
        FieldTest::SetUp();
        InitAudio(false);
        LoadSounds();
        // Sets all bits from the first spell byte to the boss calls, so every spell is learned;
        // the "not learned" cases clear single bits again.
        for (int b = FlagSpells; b <= FlagBossCalls; b++)
            ProgressFlags[b] = 255;
        // Nine covers the dearest single direction, six for UUUUUU, and is still one digit, which
        // the checks of the counters on the bar rely on.
        for (int k = 0; k < 4; k++)
            MagicPoints[k] = MagicPointsMax[k] = 9;
        WeaponElement = 1;
        WeaponLevel = 1;
        SpellEffect = SpellEffectTimer = 0;
        // Low enough to tell the healing spells apart: HEALING adds 20 and gives 30, while
        // EARTHWIND fills up to 32.
        PlayerHp = 10;
        for (int b = 0; b < BulletSlots; b++)
            ClearBullet(b);
        DrawFixtureRoom(0, 0, 0, PlainRoom);
        Enter(0, 0, 0);
        // Music must be playing before a cast, or TIME STOP's change to NoTrack would not show.
        PlayMusic(TrackWorld);
    }
    void TearDown() override
    {
        EndAudio();
        FieldTest::TearDown();
    }

public:
    // MAGIC held, one press per direction, MAGIC let go.
    void EnterSpell(const char *letters)
    {
        // An entry of n letters takes 2n + 2 steps. The step with MAGIC alone after each direction
        // lets the direction go, so that "UU" counts as two presses and not as one held. The entry
        // outlives the last step and waits for SHOT.
        Step(KeyMagic);
        for (const char *p = letters; *p; p++) {
            // Any letter other than U, R or D is taken as left, so a typing error in a case goes
            // unnoticed here.
            int bit = *p == 'U' ? ButtonUp : *p == 'R' ? ButtonRight : *p == 'D' ? ButtonDown : ButtonLeft;
            Step(KeyMagic | bit);
            Step(KeyMagic);
        }
        Step(0);
    }
    void Cast()
    {
        // SHOT goes down with MAGIC already released; the empty step lets it go, so that the next
        // SHOT is a fresh press.
        Step(KeyShot);
        Step(0);
    }
    // The effects heard from now on: the mixer is not pulled, so a started
    // effect stays playing.
    static void Hush()
    {
        // Without this, effects left from the entry or an earlier cast would still be playing and
        // turn up in Heard.
        for (int n = 0; n < EffectCount; n++) {
            HaltSound(EffectHandles[n]);
            EffectGuard[n] = 0;
        }
    }
    static std::set<int> Heard()
    {
        // A set of effect numbers: the order in which effects started, or one started twice, does
        // not show.
        std::set<int> heard;
        for (int n = 0; n < EffectCount; n++)
            if (IsSoundPlaying(EffectHandles[n]) == 1)
                heard.insert(n);
        return heard;
    }
    static std::string WeaponBox()
    {
        std::string s;
        // Reads nine cells, so the text is always nine characters long, blanks included, and a
        // name must be padded the same way to match: "FIRE  LV4" has two spaces. Cell 439 gives
        // 'F' (434 + 5), cell 426 gives '2', and a cell outside both ranges gives a space.
        for (int x = 18; x <= 26; x++) {
            int w = Layers[1][16][x];
            s += w >= 434 && w < 460 ? (char)('A' + w - 434) : w >= 424 && w < 434 ? (char)('0' + w - 424) : ' ';
        }
        return s;
    }
};

// A world room of the gate of level n, its hole's corner at block (8, 7).
void GateRoom(int n)
{
    // Level 3, for example, gets world room (2, 1) with code 227. LoadRoom builds the room from
    // the progress flags as they are at that moment, so a case that wants the gate already open
    // sets its flag before calling this.
    DrawFixtureRoom(0, n - 1, 1, { "", "", "", "", "", "", "", "........o" });
    SetFixtureRoom(0, n - 1, 1, 224 + n);
    CurrentMap = 0;
    LevelIndex = -1;
    RoomX = n - 1;
    RoomY = 1;
    LoadRoom();
}

// A block is two cells wide and high, so the hole at block (8, 7) begins at cell column 16, row
// 14. The room is checked too: opening the gate must not move the hero elsewhere.
bool GateOpened(int n) { return TestWorldRoomFlag(n - 1, 1) && Layers[2][14][16] == 293 && RoomX == n - 1; }

// The summoning room of level n on the level map.
void BossRoom(int n)
{
    // Level 3, for example, gets level room (2, 5) with code 243 and LevelIndex 2. As with
    // GateRoom, a flag for a beaten boss has to be set before the call.
    SetFixtureRoom(1, n - 1, 5, 240 + n);
    CurrentMap = 1;
    LevelIndex = n - 1;
    RoomX = n - 1;
    RoomY = 5;
    LoadRoom();
}

bool FightStarted()
{
    // RoomMap runs row by row, 16 blocks to a row, so 0 and 8 are the corner and column 8 of the
    // top row.
    return BossFight == 1 && RoomMap[0] == BlockWall && RoomMap[8] == BlockWall && CurrentTrack == TrackBoss;
}

// Everything a refused cast must leave alone.
struct Snapshot {
    // Layer 0 alone is kept. The entry count is left out on purpose, since a refused cast clears
    // the entry as well.
    int cells[32][32];
    // Take copies as many bytes as these arrays hold, so each must have the element type of the
    // game's array and be no longer than it.
    unsigned char map[256], flags[25];
    // For bullets this keeps the kinds, not positions or speeds.
    int points[4], weapon[2], hp, effect[2], hurt, bullets[BulletSlots], track, room[3];
    unsigned char fight;

    // Call it after the spell is entered and right before the cast, so that any difference comes
    // from the cast alone.
    static Snapshot Take()
    {
        Snapshot s;
        std::memcpy(s.cells, Layers[0], sizeof s.cells);
        std::memcpy(s.map, RoomMap, sizeof s.map);
        std::memcpy(s.flags, ProgressFlags, sizeof s.flags);
        std::memcpy(s.points, MagicPoints, sizeof s.points);
        std::memcpy(s.bullets, BulletKind, sizeof s.bullets);
        s.weapon[0] = WeaponElement;
        s.weapon[1] = WeaponLevel;
        s.hp = PlayerHp;
        s.effect[0] = SpellEffect;
        s.effect[1] = SpellEffectTimer;
        s.hurt = ActorHurt[0];
        s.track = CurrentTrack;
        s.room[0] = CurrentMap;
        s.room[1] = RoomX;
        s.room[2] = RoomY;
        s.fight = BossFight;
        return s;
    }
    // Compared field by field because the struct has padding: map and flags take 281 bytes, so
    // three unset bytes come before the next int, and a memcmp of the whole could differ for equal
    // games. A new field must be added both here and in Take.
    bool operator==(const Snapshot &o) const
    {
        return !std::memcmp(cells, o.cells, sizeof cells) && !std::memcmp(map, o.map, sizeof map) &&
               !std::memcmp(flags, o.flags, sizeof flags) && !std::memcmp(points, o.points, sizeof points) &&
               !std::memcmp(bullets, o.bullets, sizeof bullets) && weapon[0] == o.weapon[0] &&
               weapon[1] == o.weapon[1] && hp == o.hp && effect[0] == o.effect[0] &&
               effect[1] == o.effect[1] && hurt == o.hurt && track == o.track && room[0] == o.room[0] &&
               room[1] == o.room[1] && room[2] == o.room[2] && fight == o.fight;
    }
};

void SpawnTwoBullets()
{
    // Two slots far apart, so that a flush which stops at the first bullet is caught.
    BulletKind[0] = 1;
    BulletKind[15] = 3;
    // Bullet positions count quarter pixels, so this is pixel 100, clearly different from the -8
    // expected once the slot is cleared.
    BulletX[15] = 400;
}

// One weapon spell: its element and level, and the name in the box.
struct WeaponCase {
    const char *letters;
    int element, level;
};

// One of the other spells, or a refusal (effect == nullptr). frames: the
// frames the cast itself runs (shake 16, spell flash 8, gate flash 60).
struct Case {
    const char *what;
    const char *letters;
    // A plain function pointer, as is effect, so the lambdas cannot capture anything; the + before
    // them does the conversion. Null keeps the room that SetUp built.
    void (*setup)();
    // The exact set: an effect too many fails the case just as a missing one does, and an empty
    // set means silence.
    std::set<int> sounds;
    // For a gate or boss spell this is 8 + 60 = 68.
    int frames;
    // May step the game further or rebuild the room, so it runs once, after the sounds and frames
    // have been checked.
    bool (*effect)();
};

} // namespace

TEST_F(Magic, TheSixteenWeaponSpellsSetElementAndLevel)
{
    // In the order of the first 16 rows of SpellTable, because the name is looked up by the same
    // index. The direction gives the element, and 1, 2, 4 or 6 presses give levels 1 to 4.
    const WeaponCase cases[16] = {
        { "U", 1, 1 },      { "R", 2, 1 },      { "D", 3, 1 },      { "L", 4, 1 },
        { "UU", 1, 2 },     { "RR", 2, 2 },     { "DD", 3, 2 },     { "LL", 4, 2 },
        { "UUUU", 1, 3 },   { "RRRR", 2, 3 },   { "DDDD", 3, 3 },   { "LLLL", 4, 3 },
        { "UUUUUU", 1, 4 }, { "RRRRRR", 2, 4 }, { "DDDDDD", 3, 4 }, { "LLLLLL", 4, 4 },
    };
    for (int i = 0; i < 16; i++) {
        const WeaponCase &c = cases[i];
        SCOPED_TRACE(c.letters);
        // The four spells of one direction cost 1 + 2 + 4 + 6 = 13 together, more than the nine
        // points held.
        for (int k = 0; k < 4; k++)
            MagicPoints[k] = 9;
        // Starts from a weapon that differs from the expected one: element 4 level 4, except for
        // LLLLLL, which would already match and so starts from element 1 level 1. A cast that does
        // nothing therefore fails each time.
        WeaponElement = c.element == 4 && c.level == 4 ? 1 : 4;
        WeaponLevel = WeaponElement == 1 ? 1 : 4;
        EnterSpell(c.letters);
        Hush();
        int before = PresentCounter;
        Cast();
        EXPECT_EQ(WeaponElement, c.element);
        EXPECT_EQ(WeaponLevel, c.level);
        EXPECT_EQ(WeaponBox(), SpellTable[i].name);
        EXPECT_EQ(Heard(), std::set<int>{SoundPickUp});
        // Neither a weapon spell nor the two steps of Cast present a frame, so elsewhere the
        // counter gives the frames of the cast itself.
        EXPECT_EQ(PresentCounter - before, 0);
        int n = (int)std::strlen(c.letters);
        EXPECT_EQ(MagicPoints[c.element - 1], 9 - n);
        // With the line above, this shows the other three directions were not charged: after RRRR
        // right holds 5 and the sum is 32, leaving 27 for the others.
        EXPECT_EQ(MagicPoints[0] + MagicPoints[1] + MagicPoints[2] + MagicPoints[3], 36 - n);
        EXPECT_EQ(SpellEntryCount, 0);
    }
}

TEST_F(Magic, EverySpellAndEveryRefusal)
{
    const Case cases[] = {
        { "ROCKCRUSH", "URDL", nullptr, {SoundBreak}, 16, +[] {
              // The element blocks go, cracked and hard blocks stay.
              bool gone = true;
              // Blocks 2 to 5 of row 2 are F, I, W and S. For each, the upper left and lower right
              // of its four cells are looked at; block 5 has cells (10, 4) and (11, 5).
              for (int x = 2; x <= 5; x++)
                  gone = gone && RoomMap[2 * 16 + x] == BlockFloor && Layers[0][4][2 * x] == 158 &&
                         Layers[0][5][2 * x + 1] == 158;
              // The shake's last offset may still be in the scroll pair, hence the margin of 3.
              return gone && RoomMap[2 * 16 + 8] == BlockCracked && RoomMap[2 * 16 + 9] == BlockHard &&
                     std::abs(ScrollPairs[0][0] - ScrollX) <= 3 && std::abs(ScrollPairs[0][1] - ScrollY) <= 3;
          } },
        { "TIME STOP", "DDLL", nullptr, {}, 0, +[] {
              // The track is given up at once while its volume is still fading. The timer is at
              // its full 375 because the fixture's Step does not count it down.
              return SpellEffect == SpellEffectTimeStop && SpellEffectTimer == 375 && CurrentTrack == NoTrack && TrackFadeStep[0] == -5;
          } },
        { "HEALING", "DRRD", nullptr, {SoundRefill}, 0, +[] { return PlayerHp == 30; } },
        { "HEALING at full health", "DRRD", +[] { PlayerHp = 32; }, {SoundRefill}, 0, +[] { return PlayerHp == 32; } },
        { "FLUSH OUT", "UURR", SpawnTwoBullets, {SoundFlash}, 8, +[] {
              int live = 0;
              for (int b = 0; b < BulletSlots; b++)
                  live += BulletKind[b] != 0;
              return live == 0 && BulletX[15] == -8 && DisplayFlags == 775;
          } },
        { "EARTHWIND", "LURLUR", nullptr, {SoundRefill}, 0, +[] { return PlayerHp == 32; } },
        { "SHIELD", "URLURL", nullptr, {SoundPickUp}, 0, +[] {
              UpdateActors();   // the hero is drawn red
              bool red = (Sprites[30][SpriteWord] & CellTint) && (Sprites[29][SpriteWord] & CellTint);
              // A bullet that reaches him is absorbed: no harm, one experience point.
              BulletKind[3] = 1;
              // Eight pixels in from the hero's corner, times four for the bullet's quarter
              // pixels.
              BulletX[3] = 4 * (ActorX[0] + 8);
              BulletY[3] = 4 * (ActorY[0] + 8);
              int hp = PlayerHp, exp = PlayerExp;
              HitPlayerWithBullet(3);
              return SpellEffect == SpellEffectShield && SpellEffectTimer == 1500 && red && BulletKind[3] == 0 &&
                     PlayerHp == hp && PlayerExp == exp + 1;
          } },
        { "JOSHUAEYE", "ULRDURDL", nullptr, {SoundFlash}, 8, +[] {
              // Only the false wall (3, 4) and the hidden hole (11, 4) are marked.
              int marked = 0;
              // Two blocks of four cells make 8. Block (3, 4) covers columns 6-7 of rows 8-9, and
              // block (11, 4) columns 22-23 of the same rows.
              for (int y = 0; y < 32; y++)
                  for (int x = 0; x < 32; x++)
                      marked += (Layers[0][y][x] & CellTint) != 0;
              bool ok = marked == 8 && (Layers[0][8][6] & CellTint) && (Layers[0][9][7] & CellTint) &&
                        (Layers[0][8][22] & CellTint) && (Layers[0][9][23] & CellTint);
              LoadRoom();   // the marks last until the room is built again
              for (int y = 0; y < 32; y++)
                  for (int x = 0; x < 32; x++)
                      ok = ok && !(Layers[0][y][x] & CellTint);
              return ok;
          } },
        { "ABUSOLUTE", "UUDDLRLR", nullptr, {SoundPickUp}, 0, +[] { return ActorHurt[0] == 1500; } },
        { "OPENGATE1", "UR", +[] { GateRoom(1); }, {SoundBreak}, 68, +[] { return GateOpened(1); } },
        { "OPENGATE2", "DUDU", +[] { GateRoom(2); }, {SoundBreak}, 68, +[] { return GateOpened(2); } },
        { "OPENGATE3", "UUR", +[] { GateRoom(3); }, {SoundBreak}, 68, +[] { return GateOpened(3); } },
        { "OPENGATE4", "ULDL", +[] { GateRoom(4); }, {SoundBreak}, 68, +[] { return GateOpened(4); } },
        { "OPENGATE5", "RRRU", +[] { GateRoom(5); }, {SoundBreak}, 68, +[] { return GateOpened(5); } },
        { "OPENGATE6", "RRDDLLUU", +[] { GateRoom(6); }, {SoundBreak}, 68, +[] { return GateOpened(6); } },
        { "OPENGATE7", "LRURL", +[] { GateRoom(7); }, {SoundBreak}, 68, +[] { return GateOpened(7); } },
        { "OPENGATE8", "DRLUDRLD", +[] { GateRoom(8); }, {SoundBreak}, 68, +[] { return GateOpened(8); } },
        { "CALLBOSS1", "DRU", +[] { BossRoom(1); }, {SoundFlash}, 68, FightStarted },
        { "CALLBOSS2", "LLRR", +[] { BossRoom(2); }, {SoundFlash}, 68, FightStarted },
        { "CALLBOSS3", "LDRU", +[] { BossRoom(3); }, {SoundFlash}, 68, FightStarted },
        { "CALLBOSS4", "DDDDU", +[] { BossRoom(4); }, {SoundFlash}, 68, FightStarted },
        { "CALLBOSS5", "LRUD", +[] { BossRoom(5); }, {SoundFlash}, 68, FightStarted },
        { "CALLBOSS6", "UULLDDRR", +[] { BossRoom(6); }, {SoundFlash}, 68, FightStarted },
        { "CALLBOSS7", "UURDLU", +[] { BossRoom(7); }, {SoundFlash}, 68, FightStarted },
        { "CALLBOSS8", "LDRLDRLR", +[] { BossRoom(8); }, {SoundFlash}, 68, FightStarted },
        { "CALLBOSS8 unlearned with bit 16.6", "LDRLDRLR", +[] {
              // With all the call bits clear, the item flag alone has to let the call through.
              BossRoom(8);
              ProgressFlags[FlagBossCalls] = 0;
              SetFlag(FlagItems, ItemAllSpells);
          }, {SoundFlash}, 68, FightStarted },
        // The fight starts with full points: the call is not paid out of
        // the refill.
        { "CALLBOSS2 with the level's refill item", "LLRR", +[] {
              BossRoom(2);
              SetFlag(FlagBossRefills, 1);
              MagicPoints[0] = 3;
          }, {SoundFlash}, 68, +[] {
              // Without the refill, hit points would stay at 10, up at 3, and left and right would
              // drop to 7.
              return FightStarted() && PlayerHp == 32 && MagicPoints[0] == 9 && MagicPoints[1] == 9 &&
                     MagicPoints[3] == 9;
          } },
        // CALLBOSS falls back on the gate test with rooms 233-239.
        { "CALLBOSS1 in room 233", "DRU", +[] {
              // The room is still level 1's gate room with its hole, and just the code is changed
              // after the build, so the gate opens and no fight begins.
              GateRoom(1);
              RoomCode = 233;
          }, {SoundBreak}, 68, +[] { return TestWorldRoomFlag(0, 1) && BossFight == 0; } },

        // A cost that takes every point held is paid.
        { "points exact: FIRE  LV4 with six up", "UUUUUU", +[] { MagicPoints[0] = 6; }, {SoundPickUp}, 0, +[] {
              return WeaponElement == 1 && WeaponLevel == 4 && MagicPoints[0] == 0;
          } },
        { "points exact: HEALING with two right and two down", "DRRD", +[] {
              MagicPoints[1] = MagicPoints[2] = 2;
          }, {SoundRefill}, 0, +[] { return PlayerHp == 30 && MagicPoints[1] == 0 && MagicPoints[2] == 0; } },
        { "points short: FIRE  LV4 with five up", "UUUUUU", +[] { MagicPoints[0] = 5; }, {}, 0, nullptr },
        { "points short with a match elsewhere", "DRRD", +[] { MagicPoints[1] = 1; }, {}, 0, nullptr },
        { "unmatched", "UUU", nullptr, {}, 0, nullptr },
        { "unmatched, long", "RDLURDLU", nullptr, {}, 0, nullptr },
        { "not learned", "URDL", +[] { ProgressFlags[FlagSpells + 2] = 0xFE; }, {}, 0, nullptr },
        { "weapon not learned", "UUUU", +[] { ProgressFlags[FlagSpells + 1] = 0xFE; }, {}, 0, nullptr },
        { "gate spell in a plain room", "UR", nullptr, {}, 0, nullptr },
        { "gate spell of another level", "DUDU", +[] { GateRoom(3); }, {}, 0, nullptr },
        { "gate already open", "DUDU", +[] {
              // Level 2's gate room is (1, 1); the flag comes first so that LoadRoom already sees
              // it.
              SetWorldRoomFlag(1, 1);
              GateRoom(2);
          }, {}, 0, nullptr },
        { "boss spell of another level", "DRU", +[] { BossRoom(2); }, {}, 0, nullptr },
        { "boss spell in a gate room", "DRU", +[] { GateRoom(1); }, {}, 0, nullptr },
        { "boss already beaten", "LDRU", +[] {
              SetLevelRoomFlag(2, 5);
              BossRoom(3);
          }, {}, 0, nullptr },
        { "boss spell not learned", "LDRU", +[] {
              BossRoom(3);
              // 0xFB clears bit 2 alone, the call of level 3; the bits count up from level 1.
              ProgressFlags[FlagBossCalls] = 0xFB;
          }, {}, 0, nullptr },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        if (c.setup)
            c.setup();
        // Every case starts on the world track, so a different track afterwards is the cast's
        // doing.
        PlayMusic(TrackWorld);
        int points[4];
        // Taken after the setup, which may have changed the points, and used below to work out the
        // cost.
        std::memcpy(points, MagicPoints, sizeof points);
        EnterSpell(c.letters);
        ASSERT_EQ(SpellEntryCount, (int)std::strlen(c.letters));
        Hush();
        Snapshot before = Snapshot::Take();
        int frames = PresentCounter;
        Cast();
        EXPECT_EQ(Heard(), c.sounds);
        EXPECT_EQ(PresentCounter - frames, c.frames);
        EXPECT_EQ(SpellEntryCount, 0);
        EXPECT_EQ(Layers[1][0][9], CellBlank);
        // No effect means a refusal: the game must equal the snapshot, points included, so the
        // cost check is skipped.
        if (!c.effect) {
            EXPECT_TRUE(Snapshot::Take() == before);
            continue;
        }
        EXPECT_TRUE(c.effect());
        // The case is picked by the word "refill" in its name, so using that word in another
        // case's name switches off its cost and bar checks.
        if (std::strstr(c.what, "refill"))
            continue;
        // Each press costs one point of its direction: DRRD takes 9, 9, 9, 9 to 9, 7, 7, 9.
        for (const char *p = c.letters; *p; p++)
            points[*p == 'U' ? 0 : *p == 'R' ? 1 : *p == 'D' ? 2 : 3]--;
        for (int k = 0; k < 4; k++)
            EXPECT_EQ(MagicPoints[k], points[k]) << "direction " << k;
        // The counters on the bar show what is left.
        EXPECT_EQ(Layers[1][1][4], CellDigit0 + MagicPoints[0]);
        EXPECT_EQ(Layers[1][2][2], CellDigit0 + MagicPoints[3]);
        BossFight = 0;
    }
}

TEST_F(Magic, NinthDirectionDropsTheFirst)
{
    // L then JOSHUAEYE: the L goes, JOSHUAEYE is cast and only its
    // points are spent.
    EnterSpell("LULRDURDL");
    EXPECT_EQ(SpellEntryCount, 8);
    int frames = PresentCounter;
    Cast();
    EXPECT_EQ(PresentCounter - frames, 8);
    EXPECT_NE(Layers[0][8][6] & CellTint, 0);
    // ULRDURDL holds each direction twice, so 9 - 2 = 7; had the dropped L been charged, left
    // would be 6.
    for (int k = 0; k < 4; k++)
        EXPECT_EQ(MagicPoints[k], 7) << k;

    // Nine ups keep eight, which match no spell: nothing is spent.
    MagicPoints[0] = 9;
    EnterSpell("UUUUUUUUU");
    // Six of these ups would make a level 4 weapon, so this also shows that a longer entry is not
    // cut down to a spell it contains.
    EXPECT_EQ(SpellEntryCount, 8);
    Cast();
    EXPECT_EQ(MagicPoints[0], 9);
    EXPECT_EQ(WeaponLevel, 1);
}

TEST_F(Magic, PrefixIsADifferentSpell)
{
    EnterSpell("UU");
    Cast();
    EXPECT_EQ(WeaponLevel, 2);
    EXPECT_EQ(MagicPoints[0], 7);

    // Up, up, right is OPENGATE3, not FIRE  LV2 with a right too many:
    // outside its gate room it fails and costs nothing.
    WeaponLevel = 1;
    EnterSpell("UUR");
    Cast();
    EXPECT_EQ(WeaponLevel, 1);
    EXPECT_EQ(MagicPoints[0], 7);
    EXPECT_EQ(MagicPoints[1], 9);
    // The same entry in its own room is paid in full: up goes from 7 to 5 and right from 9 to 8.
    GateRoom(3);
    EnterSpell("UUR");
    Cast();
    EXPECT_TRUE(GateOpened(3));
    EXPECT_EQ(WeaponLevel, 1);
    EXPECT_EQ(MagicPoints[0], 5);
    EXPECT_EQ(MagicPoints[1], 8);
}

TEST_F(Magic, ShieldAndTimeStopReplaceEachOther)
{
    EnterSpell("URLURL");
    Cast();
    EXPECT_EQ(SpellEffect, 1);
    // A value between the two durations: a new cast must set the timer to 375, not add to it
    // (1075) or keep the larger.
    SpellEffectTimer = 700;
    EnterSpell("DDLL");
    Cast();
    EXPECT_EQ(SpellEffect, 2);
    EXPECT_EQ(SpellEffectTimer, 375);
    UpdateActors();
    // The tint belongs to SHIELD, so it must be gone at the first redraw after TIME STOP takes
    // over.
    EXPECT_EQ(Sprites[30][SpriteWord] & CellTint, 0);
    EnterSpell("URLURL");
    Cast();
    EXPECT_EQ(SpellEffect, 1);
    EXPECT_EQ(SpellEffectTimer, 1500);
}

// Through the real actor step: during TIME STOP the enemies and bullets
// stand, the hero's shots fly on; afterwards all move again.
TEST_F(Magic, TimeStopFreezesEnemiesAndBulletsButNotShots)
{
    // Used before and during the spell, so both runs start from the same spot. The bullet's speed
    // of 4 quarter pixels is one pixel a frame.
    auto place = [] {
        ActorKind[1] = KindWalker;
        ActorX[1] = 40;
        ActorY[1] = 40;
        ActorHp[1] = EnemyKindTable[KindWalker][KindHealth];
        ActorDir[1] = 2;
        BulletKind[0] = 1;
        BulletX[0] = 4 * 60;
        BulletY[0] = 4 * 200;
        BulletDx[0] = 4;
        BulletDy[0] = 0;
    };
    auto frames = [](int n) {
        for (int i = 0; i < n; i++) {
            UpdateActors();
            AdvanceFrameCounter();
        }
    };
    place();
    frames(10);
    // Puts both coordinates in one number, so that a step along either axis counts as movement.
    EXPECT_NE(ActorX[1] * 1000 + ActorY[1], 40 * 1000 + 40);   // the walker walks
    EXPECT_EQ(BulletX[0], 4 * 70);

    // The steps of the entry and the cast move the hero's side only, so the walker and the bullet
    // are still here when the spell begins.
    place();
    EnterSpell("DDLL");
    Cast();
    ASSERT_EQ(SpellEffect, SpellEffectTimeStop);
    int anim = ActorAnim[1];
    Step(KeyShot);   // with no entry SHOT fires
    ASSERT_GT(ShotKind[0], 0);
    int shotX = ShotX[0];
    frames(20);
    EXPECT_EQ(ActorX[1], 40);
    EXPECT_EQ(ActorY[1], 40);
    EXPECT_EQ(ActorAnim[1], anim);
    EXPECT_EQ(BulletX[0], 4 * 60);
    EXPECT_EQ(BulletKind[0], 1);
    EXPECT_GT(ShotX[0], shotX + 20);   // the hero faces right

    // Ends the spell by hand instead of running its 375 frames; the bullet then moves one pixel in
    // the next frame.
    SpellEffect = SpellEffectNone;
    frames(1);
    EXPECT_EQ(BulletX[0], 4 * 61);
}

// The real program: a saved game with the spells up to ABUSOLUTE learned
// and all maxima 9, played from the start room (3, 3).
namespace {

std::string SavedGame(bool levelEightOpen)
{
    SaveBytes b;
    // Also differs from the 32 of a new game, which is how the tests below tell the two apart.
    b.Set(&SavedMaxHp, 40);   // a saved game exists
    b.SetAll(SavedMagicPointsMax, 9);
    // The spell byte after this one, with the weapon spells of levels 3 and 4, is not set here.
    b.Set(SavedProgressFlags, 255, FlagSpells);
    b.Set(SavedProgressFlags, 255, FlagSpells + 2);   // ROCKCRUSH to ABUSOLUTE
    if (levelEightOpen) {
        b.Set(SavedProgressFlags, 1 << 3, FlagWorldRooms + 3);   // world room (3, 3): level 8's gate open
        // Needed along with the room flag: the hole of room (3, 3) exists only in the final stage.
        b.Set(SavedProgressFlags, 1 << ItemFinalStage, FlagItems);
    }
    return b.bytes;
}

// MAGIC (C) held, the directions pressed, then SHOT (Z).
std::string SpellKeys(const char *letters)
{
    // The same presses as Magic::EnterSpell and Cast, written as replay words of one frame each;
    // "UR" becomes 1 C, 1 C+UP, 1 C, 1 C+RIGHT, 1 C, 1 NONE, 1 Z, 1 NONE.
    std::string r = "1 C\n";
    for (const char *p = letters; *p; p++)
        r += std::string("1 C+") + (*p == 'U' ? "UP" : *p == 'R' ? "RIGHT" : *p == 'D' ? "DOWN" : "LEFT") +
             "\n1 C\n";
    return r + "1 NONE\n1 Z\n1 NONE\n";
}

// The empty frame makes the Z that follows a fresh press on the title.
const std::string Continue = "1 NONE\n1 Z\n";
// ABUSOLUTE: no enemy or bullet can touch the hero on the way.
const std::string Untouchable = SpellKeys("UUDDLRLR");
// MENU, ENDGAME, QUIT in the prompt; then START on the title.
const std::string EndAndStartAgain =
    "1 A\n15 NONE\n1 DOWN\n1 NONE\n1 Z\n1 NONE   # MENU, its slide, ENDGAME\n"
    "1 DOWN\n1 NONE\n1 Z\n1 NONE              # QUIT\n"
    "1 UP\n1 NONE\n1 Z                        # START a new game\n";

// Each call plays its replay from the title on and returns the state at its end. To look at one
// game at two moments, a test runs two replays with the same beginning.
JsonValue PlaySaved(const std::string &name, const std::string &replay, bool levelEightOpen = false)
{
    std::string dir = MakeWorkDir("magic_" + name);
    WriteFileText(dir + "/qdww.sav", SavedGame(levelEightOpen));
    int status = -1000;
    JsonValue s = RunReplay(dir, replay, "", &status);
    EXPECT_EQ(status, 0) << name;
    return s;
}

} // namespace

TEST(MagicRun, ShieldAndTimeStopReplaceEachOtherAndRunOnIntoTheNextGame)
{
    struct Case {
        const char *name, *first, *second;
        int effect, duration;
    };
    const Case cases[] = {
        { "stop_then_shield", "DDLL", "URLURL", SpellEffectShield, 1500 },
        { "shield_then_stop", "URLURL", "DDLL", SpellEffectTimeStop, 375 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The 100 idle frames are fewer than either duration, so the first effect is still running
        // when the second is cast.
        std::string walked = Continue + Untouchable + SpellKeys(c.first) + "100 NONE\n";
        JsonValue before = PlaySaved(std::string(c.name) + "_before", walked);
        EXPECT_EQ(before["SpellEffect"].num(), c.first[0] == 'D' ? SpellEffectTimeStop : SpellEffectShield);
        EXPECT_GT(before["SpellEffectTimer"].num(), 0);

        std::string cast = walked + SpellKeys(c.second);
        JsonValue replaced = PlaySaved(std::string(c.name) + "_cast", cast);
        EXPECT_EQ(replaced["SpellEffect"].num(), c.effect);
        // The cast's frame and the one after have counted.
        EXPECT_EQ(replaced["SpellEffectTimer"].num(), c.duration - 2);

        // The two runs differ only in 20 idle frames, so the timers must differ by exactly 20.
        JsonValue next10 = PlaySaved(std::string(c.name) + "_next10", cast + EndAndStartAgain + "10 NONE\n");
        JsonValue next30 = PlaySaved(std::string(c.name) + "_next30", cast + EndAndStartAgain + "30 NONE\n");
        // A fresh game: the start room, the maxima of a new game.
        EXPECT_EQ(next10["RoomX"].num(), 3);
        EXPECT_EQ(next10["ActorY"][0].num(), 200);
        EXPECT_EQ(next10["PlayerMaxHp"].num(), 32);
        EXPECT_EQ(next10["MagicPointsMax"][0].num(), 1);
        EXPECT_EQ(next10["CurrentTrack"].num(), TrackWorld);
        // ... with the effect still running, and its timer counting on.
        EXPECT_EQ(next10["SpellEffect"].num(), c.effect);
        EXPECT_EQ(next30["SpellEffect"].num(), c.effect);
        // From the cast to here the replay holds 2 + 27 + 10 = 39 frames, well within the 100
        // allowed; a timer started anew or cut short by the new game would not fit both this and
        // the check below.
        EXPECT_GT(next10["SpellEffectTimer"].num(), c.duration - 100);
        EXPECT_EQ(next10["SpellEffectTimer"].num() - next30["SpellEffectTimer"].num(), 20);
    }
}

TEST(MagicRun, TimeStopLeavesTheMusicSilentUntilATrackIsNextStarted)
{
    std::string stop = Continue + Untouchable + SpellKeys("DDLL");
    JsonValue during = PlaySaved("stop_during", stop + "30 NONE\n", true);
    // 400 idle frames outlast the 375 of the spell, so here and in the next run it has ended by
    // itself.
    JsonValue after = PlaySaved("stop_after", stop + "400 NONE\n", true);
    JsonValue level = PlaySaved("stop_level", stop + "400 NONE\n" + "90 UP   # into the open hole of level 8\n", true);

    EXPECT_EQ(during["SpellEffect"].num(), SpellEffectTimeStop);
    EXPECT_EQ(during["CurrentTrack"].num(), NoTrack);
    EXPECT_EQ(during["TrackVolume"][0].num(), 0);

    EXPECT_EQ(after["SpellEffect"].num(), SpellEffectNone);
    EXPECT_EQ(after["SpellEffectTimer"].num(), 0);
    // The end of the spell does not bring the world track back.
    EXPECT_EQ(after["CurrentTrack"].num(), NoTrack);
    EXPECT_EQ(after["TrackVolume"][0].num(), 0);

    // Stops here if the hero missed the hole, since the music checks mean something only inside
    // the level.
    ASSERT_EQ(level["CurrentMap"].num(), 1);
    EXPECT_EQ(level["LevelIndex"].num(), 7);
    EXPECT_EQ(level["CurrentTrack"].num(), TrackLevel);
    EXPECT_EQ(level["TrackVolume"][1].num(), 90);
}
