// SPDX-License-Identifier: MIT
// mkbossreplays.cpp -- writes tests/replays/bossN.json and bossN.txt by
// playing level N's boss fight. The state file puts the hero in the
// level's summoning room (found by its room code, wherever the rooms put
// it) with the level's CALLBOSS learned and its restore item owned; from
// there a pilot at the buttons casts CALLBOSS, fights the boss until it is
// beaten and waits a moment; after the eighth it sits through the ending
// and leaves the prompt by SAVEEND. The game records the run with its check
// points, as every replay.
//
//   mkbossreplays N OUTDIR     N = 1-8
//
// Run in a folder that holds the data folder qddat and no save file.
//
// The pilot walks over a 2-pixel grid of the places the hero's body fits
// (floor only: never chasms, holes, conveyors or walls), and shoots from
// the nearest place that has the boss's part at the end of a clear line
// in one of the eight directions (straight up in level 6's fight, where
// every shot flies up). It heals with EARTHWIND when low. It does not
// dodge: the hero carries the armour and a high maximum.
#include "actors/actors.h"
#include "driver/driver.h"
#include "field/field.h"
#include "magic/magic.h"
#include "platform/platform.h"
#include "save/save.h"
#include "tools/pilots/pilot.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const int HeroMaxHp = 128;

struct Pilot {
    int level = 0;                  // LevelIndex
    long long polls = 0;
    long long fightStart = -1;      // the first poll of the fight
    long long fightEnd = -1;        // the poll on which the boss was beaten
    std::vector<int> queue;         // words still to send, in order
    int lastWord = 0;
    int fireTurn = 0;
    const char *error = nullptr;
    int heals = 0;
    int promptStep = 0;
} P;

// --- where the hero fits ---------------------------------------------------

// Floor, and the codes below the walls that neither push nor swallow.
bool Walkable(int code)
{
    return (code >= BlockFloor && code < BlockConveyorUp) || (code > BlockHiddenHole && code < BlockChasm);
}

bool Hole(int code)
{
    return code == BlockHiddenHole || code == BlockChasm || (code >= BlockHoleFirst && code <= BlockHoleLast);
}

// The four probe points of the hero's body at reference (x, y).
bool Fits(int x, int y)
{
    for (int j = -1; j <= 1; j += 2)
        for (int k = -1; k <= 1; k += 2)
            if (!Walkable(CodeAt(x + 5 * k + 15, y + 4 * j + 12)))
                return false;
    return true;
}

// A place to stand and shoot from: a block away from holes and chasms,
// for the bullets that hit him push him.
bool Safe(int x, int y)
{
    if (!Fits(x, y))
        return false;
    for (int j = -1; j <= 1; j++)
        for (int k = -1; k <= 1; k++)
            if (Hole(CodeAt(x + 15 + 21 * k, y + 12 + 20 * j)))
                return false;
    return true;
}

void Flood() { GridFlood(Fits, 0, G, G); }

// --- aiming ----------------------------------------------------------------

// A shot from the hero at (x, y) in direction d meets no solid block before
// it reaches the point (tx, ty).
bool ClearLine(int x, int y, int d, int tx, int ty)
{
    int sx = x + 12, sy = y + 8;
    for (int i = 0; i < 200; i++) {
        if (CodeAt(sx + 4, sy + 4) >= BlockFire)
            return false;
        if (std::abs(sx - tx) < 6 && std::abs(sy - ty) < 6)
            return true;
        sx += DirX[d];
        sy += DirY[d];
    }
    return false;
}

// The part the pilot shoots at now.
int Target()
{
    switch (P.level) {
    case 4:
        return ActorHp[2] > 0 && ActorKind[2] == KindGuard ? 2 : 1;
    case 5: {
        int best = 0;
        for (int s = 1; s <= 6; s++)
            if (ActorKind[s] >= KindDiver && ActorKind[s] <= KindFlagship && ActorHp[s] > 0 &&
                ActorHp[s] < HpShotProof &&
                (!best || std::abs(ActorX[s] - ActorX[0]) < std::abs(ActorX[best] - ActorX[0])))
                best = s;
        return best;
    }
    }
    return 1;
}

struct Spot {
    int x, y, d;
};

// The nearest place to shoot the target from, or d = -1.
Spot Aim(int t)
{
    Spot best = { 0, 0, -1 };
    if (t < 1)
        return best;
    int tx = ActorX[t] + 8, ty = ActorY[t] + 8;   // what the hit test measures from
    int bestDist = 1 << 30;
    if (P.level == 5) {
        // Level 6's shots fly up, whatever the facing, and the attackers
        // keep above the hero: he fights from as low as he can stand, as
        // in a shooting game, so that the camera shows them.
        int x = (tx - 12) & ~1;
        for (int y = 226; y >= ty + 32; y -= 2)
            if (GridDist(x, y) >= 0 && Safe(x, y) && ClearLine(x, y, 0, tx, ty))
                return { x, y, 0 };
        return best;
    }
    for (int d = 0; d < 8; d++) {
        for (int dist = 40; dist <= 120; dist += 4) {
            // the shot starts at (x + 12, y + 8) and flies along d
            int x = tx - 12 - DirX[d] * dist, y = ty - 8 - DirY[d] * dist;
            x &= ~1;
            y &= ~1;
            int n = GridDist(x, y);
            if (n < 0 || !Safe(x, y) || !ClearLine(x, y, d, tx, ty))
                continue;
            if (n < bestDist) {
                bestDist = n;
                best = { x, y, d };
            }
        }
    }
    return best;
}

// --- the buttons of every poll ---------------------------------------------

int Fight()
{
    if (PlayerHp < 40 && CanPay(SpellEarthWind)) {
        P.heals++;
        QueueSpell(P.queue, SpellEarthWind);
        return 0;
    }
    int t = Target();
    if (t < 1)
        return 0;   // between waves
    Flood();
    Spot s = Aim(t);
    if (s.d < 0)
        return 0;   // nowhere to shoot from now: wait for it to move
    if (std::abs(ActorX[0] - s.x) > 2 || std::abs(ActorY[0] - s.y) > 2)
        return StepToward(s.x, s.y);
    // On the spot: face and fire on one poll, face back on the next, so
    // that he stays where he is and every SHOT is a fresh press.
    P.fireTurn ^= 1;
    if (P.level == 5)
        return P.fireTurn ? Shot : 0;
    return P.fireTurn ? DirWord(s.d) | Shot : DirWord((s.d + 4) % 8);
}

int Poll()
{
    P.polls++;
    if (P.polls > 60000)
        P.error = "the fight is still going after 60000 polls";
    if (CurrentLoop == LoopGameOver)
        P.error = "the hero died";
    if (P.error)
        return -1;
    if (P.fightStart >= 0 && P.fightEnd < 0 && (!BossFight || ActorHp[1] < 1))
        P.fightEnd = P.polls;
    int word = 0;
    if (!P.queue.empty()) {
        word = P.queue.front();
        P.queue.erase(P.queue.begin());
    } else if (CurrentLoop == LoopEnding) {
        word = Shot;   // past the ending's wait for a button
    } else if (CurrentLoop == LoopPrompt) {
        // SAVEEND: up, then SHOT, both fresh; the save then holds what
        // the ending set for the next game
        const int saveEnd[4] = { 0, Up, 0, Shot };
        word = saveEnd[P.promptStep++ % 4];
    } else if (CurrentLoop == LoopTitle) {
        return -1;   // the game after the ending is over
    } else if (CurrentLoop != LoopField) {
        word = 0;
    } else if (P.fightStart < 0) {
        if (BossFight) {
            P.fightStart = P.polls;
        } else if (P.polls > 1) {
            P.error = "CALLBOSS did not start the fight";
            return -1;
        }
        word = 0;
    } else if (!BossFight) {
        if (P.polls - P.fightEnd > 60)
            return -1;   // a moment in the opened room
        word = 0;
    } else {
        word = Fight();
    }
    P.lastWord = word;
    return word;
}

// --- the state file ----------------------------------------------------------

std::string Row(const int *v, int n)
{
    std::string s = "[";
    for (int i = 0; i < n; i++)
        s += (i ? ", " : "") + std::to_string(v[i]);
    return s + "]";
}

int Clamp(int v, int low, int high) { return v < low ? low : v > high ? high : v; }

} // namespace

int main(int argc, char **argv)
{
    int n = argc == 3 ? std::atoi(argv[1]) : 0;
    if (n < 1 || n > 8) {
        std::fprintf(stderr, "usage: mkbossreplays N OUTDIR   (N = 1-8)\n");
        return 2;
    }
    if (!NoSaveHere("mkbossreplays"))
        return 2;
    std::string out = argv[2], name = "boss" + std::to_string(n);
    P.level = n - 1;

    int room = -1;
    for (int r = 0; r < 64; r++)
        if (RoomDescriptors[64 + r].code == RoomSummoning + n)
            room = r;
    if (room < 0) {
        std::fprintf(stderr, "mkbossreplays: the level map has no summoning room of level %d\n", n);
        return 1;
    }

    // The room as the game builds it before the fight, and a place for the
    // hero in it: the free place nearest below its middle.
    ResetGameState(ResetToProgramStart);
    unsigned char flags[FlagBytes] = {};
    flags[FlagSpells] = 255;
    flags[FlagSpells + 2] = 1 << (20 - 16);             // EARTHWIND
    flags[FlagBossCalls] = (unsigned char)(1 << P.level);
    flags[FlagBossRefills] = (unsigned char)(1 << P.level);
    flags[FlagItems] = 1 << ItemArmour | 1 << ItemWing;   // WING, for the test that it is refused
    std::memcpy(ProgressFlags, flags, sizeof flags);
    CurrentMap = MapLevel;
    LevelIndex = P.level;
    const int rx = room % 8, ry = room / 8;
    RoomX = rx;
    RoomY = ry;
    LoadRoom();
    int hx = -1, hy = -1, best = 1 << 30;
    for (int y = 0; y < 240; y += 2)
        for (int x = 0; x < 224; x += 2)
            if (Fits(x, y)) {
                int d = std::abs(x - 112) + std::abs(y - 176);
                if (d < best)
                    best = d, hx = x, hy = y;
            }
    if (hx < 0) {
        std::fprintf(stderr, "mkbossreplays: no place for the hero in room %d, %d\n", RoomX, RoomY);
        return 1;
    }
    int x[ActorSlots], y[ActorSlots], hp[ActorSlots];
    for (int s = 0; s < ActorSlots; s++)
        x[s] = ActorX[s], y[s] = ActorY[s], hp[s] = ActorHp[s];
    x[0] = hx, y[0] = hy, hp[0] = HeroMaxHp - 28;   // the restore item fills both up
    int points[4] = { 5, 5, 5, 5 }, maxima[4] = { 9, 9, 9, 9 };
    // WIND: four shots at once, the fastest. At level 2 a shot takes 2
    // health, so a fight lasts long enough to show its boss's ways; level
    // 8's boss takes a quarter, nothing below level 3.
    int weaponLevel = P.level == 7 || P.level == 5 ? 4 : 2;
    std::string json = "{\"CurrentMap\": 1, \"LevelIndex\": " + std::to_string(P.level) +
                       ", \"RoomX\": " + std::to_string(rx) + ", \"RoomY\": " + std::to_string(ry) +
                       ",\n \"ActorX\": " + Row(x, ActorSlots) + ", \"ActorY\": " + Row(y, ActorSlots) +
                       ",\n \"ActorHp\": " + Row(hp, ActorSlots) + ", \"PlayerMaxHp\": " +
                       std::to_string(HeroMaxHp) + ",\n \"ScrollX\": " + std::to_string(Clamp(hx - 112, 4, 28)) +
                       ", \"ScrollY\": " + std::to_string(Clamp(hy - 72, 4, 108)) +
                       ",\n \"MagicPoints\": " + Row(points, 4) + ", \"MagicPointsMax\": " + Row(maxima, 4) +
                       ", \"WeaponElement\": 3, \"WeaponLevel\": " + std::to_string(weaponLevel) + ",\n \"ProgressFlags\": [";
    for (int b = 0; b < FlagBytes; b++)
        json += (b ? ", " : "") + std::to_string(flags[b]);
    json += "]}\n";
    std::string stateFile = out + "/" + name + ".json";
    if (!WriteAll(stateFile, json) || CheckStateFile(stateFile.c_str()) != 0)
        return 1;

    // The run must start as a fresh program does, or the building of the
    // room above (which draws random numbers) would make it another game.
    ResetGameState(ResetToProgramStart);
    QueueSpell(P.queue, SpellFirstBossCall + P.level);
    std::string recorded = out + "/" + name + ".recording";
    RecordRun(recorded, Poll);
    if (P.error || P.fightEnd < 0) {
        std::fprintf(stderr, "mkbossreplays: level %d: %s (poll %lld, boss health %d, hero %d at %d, %d)\n", n,
                     P.error ? P.error : "the boss was not beaten", P.polls, ActorHp[1], PlayerHp, ActorX[0],
                     ActorY[0]);
        std::remove(recorded.c_str());
        return 1;
    }
    std::string text = ReadAll(recorded);
    std::remove(recorded.c_str());
    char header[400];
    std::snprintf(header, sizeof header,
                  "# %s: from %s.json in level %d's summoning room (%d, %d): CALLBOSS%d, the fight,\n"
                  "# %s.\n"
                  "# fight %lld %lld: the polls on which it starts and on which the boss falls; %d heals.\n"
                  "# Made by tools/pilots/mkbossreplays; tools/rerecord-replays makes it anew.\n",
                  name.c_str(), name.c_str(), n, rx, ry, n,
                  n == 8 ? "the ending and SAVEEND" : "a moment in the opened room", P.fightStart, P.fightEnd,
                  P.heals);
    if (text.empty() || !WriteAll(out + "/" + name + ".txt", header + text)) {
        std::fprintf(stderr, "mkbossreplays: cannot write %s/%s.txt\n", out.c_str(), name.c_str());
        return 1;
    }
    std::printf("%s: %lld polls, fight from %lld to %lld, %d heals\n", name.c_str(), P.polls, P.fightStart,
                P.fightEnd, P.heals);
    return 0;
}
