// SPDX-License-Identifier: MIT
// mkplaythrough.cpp -- writes replays of tests/replays that play the game
// from its title as a new player would, with nothing given: no state file,
// no invulnerability. A pilot at the buttons walks, jumps, fights with the
// weapon it has, picks up what the rooms hold and casts what it has learned;
// the game records the run with its check points, as every replay.
//
//   mkplaythrough firstlevel OUT   START; the SPELL list, the watch house's
//                                  OPENGATE1 scroll, level 1's gate opened,
//                                  its map, maxima, CALLBOSS1 and refill,
//                                  and its boss beaten: OUT/firstlevel.txt
//   mkplaythrough playthrough OUT  START and the whole route of route.h,
//                                  level by level, the eight bosses, the
//                                  ending, SAVEEND and CONTINUE into the
//                                  second playthrough: OUT/playthrough.txt
//   mkplaythrough gameover OUT     START; the hero runs into the start
//                                  room's walkers until the game is over,
//                                  SAVEEND, CONTINUE, a moment of the saved
//                                  game: OUT/gameover.txt
//
// Run in a folder that holds the data folder qddat and no save file.
//
// The pilot plays from a script of steps (go to a room, take an item,
// clear a room, break a block, cast, sink into a hole, fight the boss),
// finding its way over the rooms as the game builds them. Between rooms it
// goes from block centre to block centre (floor only, a jump over one block
// of chasm or hole); in a fight it walks a 2-pixel grid of the places the
// hero fits, backs away from what would touch him, and shoots along one of
// the eight directions when a line to its target is clear.
#include "actors/actors.h"
#include "driver/driver.h"
#include "field/field.h"
#include "magic/magic.h"
#include "platform/platform.h"
#include "save/save.h"
#include "tools/pilots/pilot.h"
#include "tools/pilots/pilotroute.h"
#include "tools/pilots/route.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

// --- the pixel grid of the current room, for fighting ---------------------------

// The four probe points of the hero's body at reference (x, y) on floor.
bool Fits(int x, int y)
{
    for (int j = -1; j <= 1; j += 2)
        for (int k = -1; k <= 1; k += 2) {
            int code = CodeAt(x + 5 * k + 15, y + 4 * j + 12);
            if (!Walkable(code) || (code >= BlockConveyorUp && code <= BlockConveyorLeft))
                return false;
        }
    return true;
}

// Keeping off the room's edges.
void Flood() { GridFlood(Fits, 1, 111, 115); }

// Blocks the weapon's shots break: their own element from level 2, hard
// ones from level 3, cracked ones always.
bool Breaks(int code)
{
    return (code >= BlockFire && code <= BlockStone && code == BlockFire + WeaponElement - 1 && WeaponLevel > 1) ||
           ((code == BlockHardUnheld || code == BlockHard) && WeaponLevel > 2) || code == BlockCracked ||
           code == BlockCrackedHit;
}

// A shot from the hero at (x, y) along d meets no solid block before it
// comes within `reach` of (tx, ty), the point the hit test measures from;
// the blocks it breaks go in a shot or two.
bool ClearLine(int x, int y, int d, int tx, int ty, int reach)
{
    int sx = x + 12, sy = y + 8;
    for (int i = 0; i < 160; i++) {
        int code = CodeAt(sx + 4, sy + 4);
        if (code >= BlockFire && code != BlockFalseWall && !Breaks(code))
            return false;
        if (std::abs(sx - tx) < reach && std::abs(sy - ty) < reach)
            return true;
        sx += DirX[d];
        sy += DirY[d];
    }
    return false;
}

// In level 6's fight every shot flies up, whatever he faces.
bool UpOnly() { return BossFight && LevelIndex == 5; }

bool Enemy(int s) { return ActorKind[s] >= KindFirstEnemy && ActorKind[s] <= KindLastEnemy && ActorHp[s] > 0; }
bool BossPart(int s) { return ActorKind[s] >= KindFirstBoss && ActorKind[s] <= KindLastBoss && ActorHp[s] > 0 && ActorHp[s] < 255; }
bool Hostile(int s) { return s >= 1 && s <= 6 && (Enemy(s) || BossPart(s)); }

// Whether a shot of the weapon does damage to slot s: in a fight only the
// core counts.
bool Hurtable(int s)
{
    if (UpOnly())   // level 6: the attackers, slot 1 stays empty
        return ActorKind[s] >= KindDiver && ActorKind[s] <= KindFlagship && ActorHp[s] > 0 && ActorHp[s] < HpShotProof;
    if (BossFight)
        return s == 1;
    return Enemy(s) && ActorHp[s] < HpShotProof && EnemyKindTable[ActorKind[s]][WeaponElement] > 0;
}

// Nearness of what would touch the hero at (x, y): 0 is a touch.
int Danger(int x, int y, int ahead = 0, bool bullets = true)
{
    int worst = 1 << 20;
    for (int s = 1; s <= 6; s++) {
        if (!Hostile(s))
            continue;
        int big = BossFight && s == 1 ? 12 : 0;   // the boss's figure is wider than its point
        int dx = std::abs(ActorX[s] - x) - 14 - big, dy = std::abs(ActorY[s] - y) - 8 - big;
        int d = dx > dy ? dx : dy;
        if (d < worst)
            worst = d;
    }
    // In flight, the level 1 boss's hands make for the place they were aimed at.
    if (BossFight && LevelIndex == 0)
        for (int h = 2; h <= 3; h++)
            if (ActorAnim[h] < 40) {
                int dx = std::abs(ActorX[h + 3] - x) - 14, dy = std::abs(ActorY[h + 3] - y) - 10;
                int d = dx > dy ? dx : dy;
                if (d < worst)
                    worst = d;
            }
    // Level 6's beamers burn the column below them.
    if (UpOnly())
        for (int s = 1; s <= 6; s++)
            if (ActorKind[s] == KindBeamer && ActorHp[s] > 0 && y > ActorY[s]) {
                int d = std::abs(ActorX[s] - x) - 10;
                if (d < worst)
                    worst = d;
            }
    for (int b = 0; b < BulletSlots && bullets; b++)
        if (BulletKind[b]) {
            // where the bullet comes nearest within `ahead` frames (it flies
            // straight), in quarter pixels
            long rx = BulletX[b] - 4 * (x + 8), ry = BulletY[b] - 4 * (y + 8);
            long vx = BulletDx[b], vy = BulletDy[b], vv = vx * vx + vy * vy, t = 0;
            if (ahead > 0 && vv > 0)
                t = std::clamp(-(rx * vx + ry * vy) / vv, 0L, (long)ahead);
            int dx = (int)std::abs(rx + vx * t) / 4 - 10, dy = (int)std::abs(ry + vy * t) / 4 - 10;
            int d = dx > dy ? dx : dy;
            if (d < worst)
                worst = d;
        }
    return worst;
}

struct Spot {
    int x, y, d;
};

// The nearest place to shoot slot t from: a clear line along d, far
// enough from everything that would touch him.
Spot Aim(int t)
{
    Spot best = { 0, 0, -1 };
    int tx = ActorX[t] + 8, ty = ActorY[t] + 8, reach = BossFight && t == 1 ? 12 : 6;
    int bestDist = 1 << 30;
    if (UpOnly()) {
        // as low as he can stand under it, as in a shooting game
        int x = (tx - 12) & ~1;
        for (int y = 226; y >= ty + 32; y -= 2)
            if (GridDist(x, y) >= 0 && Danger(x, y) >= 10 && ClearLine(x, y, 0, tx, ty, reach))
                return { x, y, 0 };
        return best;
    }
    for (int d = 0; d < 8; d += UpOnly() ? 8 : 1)
        for (int dist = 36; dist <= 112; dist += 4) {
            int x = (tx - 12 - DirX[d] * dist) & ~1, y = (ty - 8 - DirY[d] * dist) & ~1;
            int n = GridDist(x, y);
            if (n < 0 || Danger(x, y) < 10 || !ClearLine(x, y, d, tx, ty, reach))
                continue;
            if (n < bestDist)
                bestDist = n, best = { x, y, d };
        }
    return best;
}

// The step that takes the hero farthest from what would touch him.
int Evade()
{
    // out of a bullet's way, not ahead of it down its line
    const int ahead = 24;
    int best = 0, bestDanger = Danger(ActorX[0], ActorY[0], ahead);
    for (int d = 0; d < 8; d++) {
        int x = ActorX[0] + 2 * DirX[d], y = ActorY[0] + 2 * DirY[d];
        if (!Fits(x, y) || !Fits(ActorX[0] + DirX[d], ActorY[0] + DirY[d]))
            continue;
        int danger = Danger(x, y, ahead);
        if (danger > bestDanger)
            bestDanger = danger, best = DirWord(d);
    }
    return best;
}

// --- the script ----------------------------------------------------------------

const RouteStep GameOverRun[] = {
    { StepTitle, 0, 0, 0, 0, 0, 0, 0, 0 },
    { StepPerish, 0, 0, 0, 0, 0, 0, 0, 0 },
    { StepSaveEnd, 0, 0, 0, 0, 0, 0, 0, 0 },
    { StepTitle, 0, 0, 0, 0, 0, 0, 0, 0 },
    { StepWait, 0, 0, 0, 60, 0, 0, 0, 0 },
};

std::vector<RouteStep> Script;
const char *Why = "";   // what the pilot did last, for QW_PILOT_TRACE

// Polls the hero stands still as each part of the route begins (part n
// follows level n - 1's end: out of the last hall into the world, or at
// START): a part the pilot fails is played again from the title with one
// more, which plays it differently and leaves the parts before it as they
// were.
const int RouteParts = 9;
int PartWait[RouteParts];
const int MaxPartWait = 30;

struct Pilot {
    const RouteStep *script = nullptr;
    int steps = 0;
    int at = 0;                  // the step being played
    long long polls = 0, stepStart = 0;
    std::vector<int> queue;      // words still to send, in order
    Walk walk;
    int lastWord = 0;
    int fireTurn = 0;
    int promptStep = 0;
    bool cast = false;
    int stepMap = 0;             // CurrentMap when the step began
    long long fightStart = -1;
    long long levelEntered = 0;  // the poll he last sank into a level
    int levelsDone = 0;          // the last level whose end was noted
    bool waited = false;         // the current part's wait is queued
    std::vector<std::string> log;
    const char *error = nullptr;
} P;

void Note(const char *what)
{
    char line[200];
    std::snprintf(line, sizeof line, "# poll %lld: %s\n", P.polls, what);
    P.log.push_back(line);
    std::printf("%s", line);
}

void NextStep()
{
    RefreshRooms();
    P.at++;
    P.stepStart = P.polls;
    P.walk.path.clear();
    P.cast = false;
    P.fightStart = -1;
    P.stepMap = CurrentMap;
}

// The part of the route being played: the last level done.
int CurrentPart() { return P.levelsDone < RouteParts ? P.levelsDone : RouteParts - 1; }

// The wait of the part that has just begun, once.
void PartWaits()
{
    int w = PartWait[CurrentPart()];
    if (P.waited || w <= 0)
        return;
    P.waited = true;
    char what[80];
    std::snprintf(what, sizeof what, "stands still for %d polls as this part of the route begins", w);
    Note(what);
    P.queue.insert(P.queue.end(), w, 0);
}

// --- travelling ------------------------------------------------------------------

// A word along the planned path, planning when it has run out; 0 when it
// is done or there is none. `wanted` chooses the last move.
template <typename Want>
int Travel(bool sink, Want wanted)
{
    return Follow(
        P.walk, P.lastWord, [&] { P.walk.path = PathTo(CurrentMap, HeroNode(), sink, wanted); },
        [](const Move &, MoveDone) {});
}

bool Jumping()
{
    return ActorZ[0] < 0 || (P.walk.at < P.walk.path.size() && (P.walk.path[P.walk.at].kind == MoveJump || P.walk.path[P.walk.at].kind == MoveJump2) &&
                            P.walk.phase);
}

// --- fighting ----------------------------------------------------------------------

// On the spot: face and fire on one poll, face back on the next, so that
// he stays about where he is and every SHOT is a fresh press.
int Fire(int d)
{
    P.fireTurn ^= 1;
    if (UpOnly())
        return P.fireTurn ? Shot : 0;
    return P.fireTurn ? DirWord(d) | Shot : DirWord((d + 4) % 8);
}

bool ShotFree()
{
    int limit = WeaponElement == ElementWind ? 4 : WeaponElement == ElementStone ? 2 : 3;
    for (int s = 0; s < limit; s++)
        if (!ShotKind[s])
            return true;
    return false;
}

// A shot at something hurtable that stands on a clear line now, or -1.
int LineNow()
{
    for (int s = 1; s <= 6; s++) {
        if (!Hurtable(s))
            continue;
        int tx = ActorX[s] + 8, ty = ActorY[s] + 8, reach = BossFight && s == 1 ? 12 : 6;
        for (int d = 0; d < 8; d += UpOnly() ? 8 : 1) {
            int ox = tx - (ActorX[0] + 12), oy = ty - (ActorY[0] + 8);
            // along d within reach, ahead of him, not too far
            int along = DirX[d] * ox + DirY[d] * oy;
            if (along < 8 || along > 120 * (DirX[d] && DirY[d] ? 2 : 1))
                continue;
            int steps = DirX[d] && DirY[d] ? along / 2 : along;
            if (std::abs(ox - DirX[d] * steps) < reach && std::abs(oy - DirY[d] * steps) < reach &&
                ClearLine(ActorX[0], ActorY[0], d, tx, ty, reach))
                return d;
        }
    }
    return -1;
}

// Outside a fight, with no clear line to slot t from anywhere he can
// stand: nearer to it, out of its reach, where a line may open as it moves.
int Approach(int t)
{
    int tx = ActorX[t] & ~1, ty = ActorY[t] & ~1, best = -1, bestX = 0, bestY = 0;
    for (int y = 0; y < 2 * G; y += 4)
        for (int x = 0; x < 2 * G; x += 4) {
            int d = std::abs(x - tx) + std::abs(y - ty);
            if (d < 32 || GridDist(x, y) < 0 || Danger(x, y) < 10)
                continue;
            if (best < 0 || d < best)
                best = d, bestX = x, bestY = y;
        }
    if (best < 0 || (std::abs(ActorX[0] - bestX) <= 2 && std::abs(ActorY[0] - bestY) <= 2))
        return 0;
    return StepToward(bestX, bestY);
}

// What a fight does this poll: back away from a touch, shoot along a
// clear line, or go to where one opens. 0 with nothing to do.
int Fight(int target, bool travelling)
{
    if (Jumping())
        return -1;
    Flood();
    // On the way through a room, a bullet is taken rather than dodged while
    // health lasts (a turret he cannot hurt would keep him dodging), and
    // nothing is dodged while the last hit leaves him unhurtable.
    bool dodge = !travelling || (ActorHurt[0] == 0 && (PlayerHp * 2 < PlayerMaxHp ||
                                                        Danger(ActorX[0], ActorY[0], 0, false) < 6));
    if (dodge && Danger(ActorX[0], ActorY[0]) < 6) {
        int w = Evade();
        if (w) {
            P.walk.path.clear();
            return w;
        }
    }
    int d = LineNow();
    if (d >= 0 && ShotFree() && !(P.lastWord & Shot)) {
        P.walk.path.clear();
        return DirWord(d) | Shot;
    }
    if (travelling || target < 1)
        return -1;
    Spot s = Aim(target);
    if (s.d < 0)
        return BossFight ? 0 : Approach(target);
    if (std::abs(ActorX[0] - s.x) > 2 || std::abs(ActorY[0] - s.y) > 2)
        return StepToward(s.x, s.y);
    return Fire(s.d);
}

// The nearest of what the weapon hurts, one with a place to shoot it from
// before one without.
int NearestHurtable()
{
    Flood();
    int best = 0, bestDist = 1 << 30;
    for (int s = 1; s <= 6; s++)
        if (Hurtable(s)) {
            int d = std::abs(ActorX[s] - ActorX[0]) + std::abs(ActorY[s] - ActorY[0]);
            if (Aim(s).d < 0)
                d += 1 << 20;
            if (d < bestDist)
                bestDist = d, best = s;
        }
    return best;
}

// The slot of an item of `kind` in the room, or 0.
int ItemSlot(int kind)
{
    for (int s = 1; s <= 6; s++)
        if (ActorKind[s] == kind && ActorHp[s] >= HpShotProof && ActorHp[s] < 255)
            return s;
    return 0;
}

// Walks to slot s's item until it is taken.
int TakeItem(int s)
{
    int w = Fight(0, true);
    if (w >= 0)
        return w;
    Node n = { HeroRoom(), (ActorX[s] + 15) / 16, (ActorY[s] + 12) / 16 };
    if (HeroNode() == n || std::abs(ActorX[s] - ActorX[0]) + std::abs(ActorY[s] - ActorY[0]) < 12)
        return Toward(ActorX[s], ActorY[s]);
    Flood();
    if (GridDist(ActorX[s] & ~1, ActorY[s] & ~1) >= 0)
        return StepToward(ActorX[s] & ~1, ActorY[s] & ~1);
    return Travel(false, [&](const Node &, const Move &m) { return m.kind != MoveCross && m.to == n; });
}

// The drop nearest the hero, or 0.
int NearestDrop()
{
    int best = 0, bestDist = 1 << 30;
    for (int s = 1; s <= 6; s++)
        if (ActorKind[s] >= KindMagicPointItem && ActorKind[s] < KindMagicPointItem + 4 && ActorHp[s] == HpShotProof) {
            int d = std::abs(ActorX[s] - ActorX[0]) + std::abs(ActorY[s] - ActorY[0]);
            if (d < bestDist)
                bestDist = d, best = s;
        }
    return best;
}

// A word toward room (rx, ry) of `map`; 0 when there.
int GoRoom(int map, int rx, int ry)
{
    if (CurrentMap != map) {
        P.error = "on the wrong map";
        return 0;
    }
    if (RoomX == rx && RoomY == ry)
        return 0;
    int w = Fight(0, true);
    if (w >= 0) {
        Why = "go: fight";
        return w;
    }
    // what enemies left on the way, when it lies near
    int drop = NearestDrop();
    if (drop && !Jumping()) {
        Flood();
        int n = GridDist(ActorX[drop] & ~1, ActorY[drop] & ~1);
        if (n >= 0 && n < 40) {
            P.walk.path.clear();
            Why = "go: drop";
            return TakeItem(drop);
        }
    }
    // a turret on the way, which would keep him running from its bullets
    // (not the puzzle's, until they stand in their sockets)
    for (int t = 1; t <= 6; t++)
        if (ActorKind[t] == KindTurret && Hurtable(t) && (RoomCode != '(' || RoomFlagSet()) && Aim(t).d >= 0) {
            Why = "go: turret";
            w = Fight(t, false);
            return w < 0 ? 0 : w;
        }
    Why = "go: travel";
    int room = ry * 8 + rx;
    w = Travel(false, [&](const Node &, const Move &m) { return m.kind == MoveCross && m.to.room == room; });
    if (!w && P.walk.path.empty())
        P.error = "no way to the room";
    return w;
}

bool InRoom(const RouteStep &st) { return CurrentMap == st.map && RoomX == st.rx && RoomY == st.ry; }

// START from the title (CONTINUE with a save).
int TitleWord(const RouteStep &)
{
    if (CurrentLoop == LoopField) {
        if (P.at > 0)
            Note("CONTINUE: the saved game goes on");
        NextStep();
        if (P.at == 1)
            PartWaits();
        return -2;
    }
    P.fireTurn ^= 1;
    return P.fireTurn ? Shot : 0;
}

// To room (x, y) of the map.
int GoWord(const RouteStep &st)
{
    int w = GoRoom(st.map, st.rx, st.ry);
    if (InRoom(st)) {
        NextStep();
        return -2;
    }
    return w;
}

// To room (x, y), then onto the item of kind `arg` until it is taken.
int TakeWord(const RouteStep &st)
{
    if (!InRoom(st))
        return GoRoom(st.map, st.rx, st.ry);
    int s = ItemSlot(st.arg);
    if (!s) {
        char what[80];
        std::snprintf(what, sizeof what, "took item %d in room (%d, %d)", st.arg, RoomX, RoomY);
        Note(what);
        NextStep();
        return -2;
    }
    return TakeItem(s);
}

// To room (x, y), then kills until its flag is set.
int ClearWord(const RouteStep &st)
{
    if (!InRoom(st))
        return GoRoom(st.map, st.rx, st.ry);
    if (RoomFlagSet()) {
        Note("the room is cleared");
        NextStep();
        return -2;
    }
    int w = Fight(NearestHurtable(), false);
    return w < 0 ? 0 : w;
}

// To room (x, y), then kills what the weapon hurts.
int KillWord(const RouteStep &st)
{
    if (!InRoom(st))
        return GoRoom(st.map, st.rx, st.ry);
    int t = NearestHurtable();
    if (!t) {
        Note("killed what the weapon hurts");
        NextStep();
        return -2;
    }
    int w = Fight(t, false);
    return w < 0 ? 0 : w;
}

// To room (x, y), then shoots block (bx, by) away from a block beside it.
int BreakWord(const RouteStep &st)
{
    if (!InRoom(st))
        return GoRoom(st.map, st.rx, st.ry);
    if (RoomMap[st.by * 16 + st.bx] < BlockFire) {
        Note("the block is broken");
        NextStep();
        return -2;
    }
    // in the world, what the weapon hurts first: a guard there would drive
    // him back out over the edge he came in by
    int enemy = CurrentMap == MapWorld ? NearestHurtable() : 0;
    if (enemy) {
        int f = Fight(enemy, false);
        return f < 0 ? 0 : f;
    }
    int w = Fight(0, true);
    if (w >= 0)
        return w;
    // from the block beside it, facing it
    for (int d = 0; d < 4; d++) {
        int c = st.bx - Dc[d], r = st.by - Dr[d];
        if (c < 0 || r < 0 || c > 15 || r > 15 || !Walkable(RoomMap[r * 16 + c]))
            continue;
        Node n = { HeroRoom(), c, r };
        if (HeroNode() == n && ActorX[0] == CentreX(c) && ActorY[0] == CentreY(r)) {
            if (ShotFree() && !(P.lastWord & Shot))
                return Dirs[d] | Shot;
            return 0;   // wait for the shot to land
        }
        if (HeroNode() == n)
            return Toward(CentreX(c), CentreY(r));
        int t = Travel(false, [&](const Node &, const Move &m) { return m.kind != MoveCross && m.to == n; });
        if (t || !P.walk.path.empty())
            return t;
    }
    P.error = "no place to shoot the block from";
    return 0;
}

// Casts `spell`.
int CastWord(const RouteStep &st)
{
    if (!P.cast) {
        if (!CanPay(st.spell)) {
            P.error = "cannot pay for the spell";
            return 0;
        }
        QueueSpell(P.queue, st.spell);
        P.cast = true;
        return -2;
    }
    if (st.spell >= SpellFirstGate && st.spell < SpellFirstBossCall && !RoomFlagSet()) {
        P.error = "the gate did not open";
        return 0;
    }
    Note("cast");
    NextStep();
    return -2;
}

// Into the hole of the current room, until the map changes.
int SinkWord(const RouteStep &)
{
    if (CurrentMap != P.stepMap) {
        if (CurrentMap == MapLevel)
            P.levelEntered = P.polls;
        Note(CurrentMap == MapLevel ? "sank into the level" : "came out into the world");
        NextStep();
        PartWaits();
        return -2;
    }
    int w = Travel(true, [&](const Node &, const Move &m) { return m.kind == MoveSink; });
    if (!w && P.walk.path.empty())
        P.error = "no hole to sink into";
    return w;
}

// Shoots enemies and takes their drops until the points pay for `spell`.
int PointsWord(const RouteStep &st)
{
    if (CanPay(st.spell)) {
        Note("the points pay for the call");
        NextStep();
        return -2;
    }
    // what enemies left, where he can walk to it
    int drop = NearestDrop();
    if (drop) {
        Flood();
        if (GridDist(ActorX[drop] & ~1, ActorY[drop] & ~1) >= 0)
            return TakeItem(drop);
    }
    // what can be shot from where he can stand
    int t = NearestHurtable();
    if (t && Aim(t).d >= 0) {
        int w = Fight(t, false);
        return w < 0 ? 0 : w;
    }
    // nothing left here: out and back in, which builds the room anew
    int w = Travel(false, [&](const Node &, const Move &m) { return m.kind == MoveCross; });
    return w;
}

// From the middle of the room `spell` (the level's CALLBOSS), then the
// weapon spell `weapon`, and the fight until the boss is beaten.
int BossWord(const RouteStep &st)
{
    if (!P.cast) {
        if (!CanPay(st.spell)) {
            P.error = "cannot pay for CALLBOSS";
            return 0;
        }
        // the middle of the room, where the fight is fought
        Flood();
        int x = 112, y = 176;
        if (std::abs(ActorX[0] - x) > 2 || std::abs(ActorY[0] - y) > 2)
            return StepToward(x, y);
        char what[80];
        std::snprintf(what, sizeof what, "in level %d's summoning hall", LevelIndex + 1);
        Note(what);
        QueueSpell(P.queue, st.spell);
        P.cast = true;
        return -2;
    }
    if (CurrentLoop == LoopEnding) {
        Note("the boss is beaten: CONGRATULATIONS!");
        NextStep();
        return -2;
    }
    if (P.fightStart < 0) {
        if (!BossFight) {
            if (P.queue.empty() && P.polls > P.stepStart + 200)
                P.error = "CALLBOSS did not start the fight";
            return 0;
        }
        P.fightStart = P.polls;
        Note("the fight starts");
    }
    if (!BossFight) {
        Note("the boss is beaten");
        NextStep();
        return -2;
    }
    // the weapon for the fight, cast again while the fight's start has
    // not taken it
    if ((WeaponLevel - 1) * 4 + WeaponElement - 1 != st.weapon && CanPay(st.weapon) &&
        (P.polls - P.fightStart) % 60 == 0) {
        QueueSpell(P.queue, st.weapon);
        return -2;
    }
    // HEALING when health runs low, if it is learned and paid for
    if (PlayerHp < 24 && TestSpellFlag(SpellHealing) && CanPay(SpellHealing)) {
        QueueSpell(P.queue, SpellHealing);
        return -2;
    }
    // in level 6 the flagship when it is out (its fall ends the fight),
    // else the nearest attacker
    int target = !UpOnly() || (Hurtable(1) && ActorKind[1] == KindFlagship) ? 1 : NearestHurtable();
    int w = Fight(target, false);
    return w < 0 ? 0 : w;
}

// Stands still for `arg` polls.
int WaitWord(const RouteStep &st)
{
    if (P.polls - P.stepStart >= st.arg) {
        NextStep();
        return -2;
    }
    return 0;
}

// Into the nearest walker until the game is over.
int PerishWord(const RouteStep &)
{
    if (CurrentLoop == LoopGameOver) {
        Note("game over");
        NextStep();
        return -2;
    }
    // into the nearest walker
    int best = 0, bestDist = 1 << 30;
    for (int s = 1; s <= 6; s++)
        if (Enemy(s)) {
            int d = std::abs(ActorX[s] - ActorX[0]) + std::abs(ActorY[s] - ActorY[0]);
            if (d < bestDist)
                bestDist = d, best = s;
        }
    if (!best)
        return 0;
    Flood();
    if (bestDist < 16)
        return Toward(ActorX[best], ActorY[best]);
    return StepToward(ActorX[best] & ~1, ActorY[best] & ~1);
}

// Through the game over or the ending and the prompt, by SAVEEND.
int SaveEndWord(const RouteStep &)
{
    if (CurrentLoop == LoopTitle) {
        Note("SAVEEND, the title");
        NextStep();
        return -2;
    }
    if (CurrentLoop == LoopPrompt) {
        const int saveEnd[4] = { 0, Up, 0, Shot };
        return saveEnd[P.promptStep++ % 4];
    }
    P.fireTurn ^= 1;   // past the wait for a button after GAMEOVER or the ending
    return P.fireTurn ? Jump : 0;
}

// The end of a level: when, in polls and in the game's clock.
int LevelEndWord(const RouteStep &st)
{
    char what[120];
    std::snprintf(what, sizeof what, "level %d done at %d:%02d:%02d of the game's clock, entered at poll %lld", st.arg,
                  PlayHours, PlayMinutes, PlaySeconds, P.levelEntered);
    Note(what);
    P.levelsDone = st.arg;
    P.waited = false;
    NextStep();
    return -2;
}

// Room '.': the slow walker shot east along its row, a push a hit, until
// it leaves by the door; shots at the room's others may have pushed it off
// its row, or west into the corner, so first back into the row it started
// in, from above or below.
int ShoveWalker()
{
    int walker = 0;
    for (int t = 1; t <= 6; t++)
        if (ActorKind[t] == KindSlowWalker)
            walker = t;
    if (!walker) {
        P.error = "no slow walker to shoot out of the door";
        return 0;
    }
    Flood();
    int row = RoomDescriptors[64 + HeroRoom()].actors[walker - 1].y;
    int wx = ActorX[walker], wy = ActorY[walker], tx = wx + 8, ty = wy + 8;
    // d 2 shoots east from the west, 4 down from above, 0 up from below
    int d = std::abs(wy - row) <= 2 ? 2 : wy < row ? 4 : 0;
    for (int dist = 18; dist <= 96; dist += 2) {
        int x = (wx - DirX[d] * dist) & ~1, y = (wy - DirY[d] * dist) & ~1;
        if (GridDist(x, y) < 0 || Danger(x, y) < 8 || !ClearLine(x, y, d, tx, ty, 6))
            continue;
        if (std::abs(ActorX[0] - x) > 2 || std::abs(ActorY[0] - y) > 2) {
            Why = "walker: to the spot";
            return StepToward(x, y);
        }
        Why = "walker: fire";
        return ShotFree() ? Fire(d) : 0;
    }
    Why = "walker: no spot";
    // pushed into the west corner: it walks east by itself, a pixel every
    // 256 frames, until there is room behind it
    return 0;
}

// Room '(': each turret shot straight up its column, a push a hit, until
// both sit in their sockets (y 32, give or take 3). Room '.': the slow
// walker shot out of the east door.
int PushWord(const RouteStep &st)
{
    if (!InRoom(st))
        return GoRoom(st.map, st.rx, st.ry);
    if (RoomFlagSet()) {
        Note(RoomCode == '.' ? "the slow walker is out of the door" : "the turrets are in their sockets");
        NextStep();
        return -2;
    }
    if (RoomCode == '.') {
        // what else the room holds first: a FIRE LV3 shot homes on the
        // highest slot it can hurt
        int enemy = NearestHurtable();
        if (enemy && Aim(enemy).d >= 0) {
            Why = "walker: the others first";
            int w = Fight(enemy, false);
            return w < 0 ? 0 : w;
        }
        int w = Fight(0, true);
        Why = "walker: dodge";
        return w >= 0 ? w : ShoveWalker();
    }
    // what else the room holds first; then the turrets' bullets are taken,
    // not dodged, while health lasts
    int enemy = NearestHurtable();
    if (enemy) {
        int w = Fight(enemy, false);
        return w < 0 ? 0 : w;
    }
    int w = PlayerHp < 16 ? Fight(0, true) : -1;
    if (w >= 0)
        return w;
    // one shot at a time, each a push of a few pixels, so that none goes
    // past the socket
    for (int k = 0; k < ShotSlots; k++)
        if (ShotKind[k])
            return 0;
    Flood();
    for (int t = 1; t <= 2; t++) {
        if (ActorY[t] < 29) {
            P.error = "a turret went past its socket";
            return 0;
        }
        if (ActorY[t] < 36)
            continue;
        int tx = ActorX[t] + 8, ty = ActorY[t] + 8, x = (tx - 12) & ~1;
        for (int dist = 36; dist <= 112; dist += 2) {
            int y = (ty - 8 + dist) & ~1;
            if (GridDist(x, y) < 0 || !ClearLine(x, y, 0, tx, ty, 6))
                continue;
            if (ActorX[0] != x || std::abs(ActorY[0] - y) > 2)
                return StepToward(x, y);
            return Fire(0);
        }
    }
    P.error = "no place to push the turrets from";
    return 0;
}

// What a step does this poll: the buttons, or -2 when it is done (NextStep
// has been called) or has queued words.
int (*const StepWords[])(const RouteStep &) = {
    TitleWord,
    GoWord,
    TakeWord,
    ClearWord,
    KillWord,
    BreakWord,
    CastWord,
    SinkWord,
    PointsWord,
    BossWord,
    WaitWord,
    PerishWord,
    SaveEndWord,
    LevelEndWord,
    PushWord,
};

int StepWord() { return StepWords[P.script[P.at].kind](P.script[P.at]); }

int Poll()
{
    P.polls++;
    if (P.polls > 200000)
        P.error = "still going after 200000 polls";
    if (CurrentLoop == LoopGameOver && P.script[P.at].kind != StepPerish && P.script[P.at].kind != StepSaveEnd)
        P.error = "the hero died";
    if (P.polls - P.stepStart > 30000)
        P.error = "a step took more than 30000 polls";
    if (P.error)
        return -1;
    // QW_PILOT_TRACE=N: where the pilot is every N polls, to see where it wanders
    static const int trace = std::getenv("QW_PILOT_TRACE") ? std::atoi(std::getenv("QW_PILOT_TRACE")) : 0;
    if (trace > 0 && P.polls % trace == 0)
        std::fprintf(stderr, "poll %lld step %d: room %d, %d of map %d, hero %d at %d, %d, points %d/%d/%d/%d, %s %x\n",
                     P.polls, P.at, RoomX, RoomY, CurrentMap, PlayerHp, ActorX[0], ActorY[0], MagicPoints[0],
                     MagicPoints[1], MagicPoints[2], MagicPoints[3], Why, P.lastWord);
    if (trace > 0 && P.polls % trace == 0 && P.walk.at < P.walk.path.size()) {
        const Move &m = P.walk.path[P.walk.at];
        std::fprintf(stderr, "  move %zu of %zu: kind %d to room %d (%d, %d)\n", P.walk.at, P.walk.path.size(),
                     (int)m.kind, m.to.room, m.to.c, m.to.r);
    }
    int word = 0;
    if (!P.queue.empty()) {
        word = P.queue.front();
        P.queue.erase(P.queue.begin());
    } else if (P.at >= P.steps) {
        return -1;   // the script is played
    } else if (CurrentLoop == LoopField && !BossFight && PlayerHp * 4 < PlayerMaxHp && ActorZ[0] == 0 &&
               TestSpellFlag(SpellHealing) && CanPay(SpellHealing)) {
        // HEALING when health runs low on the way, if it is learned and paid for
        Note("HEALING");
        QueueSpell(P.queue, SpellHealing);
        word = P.queue.front();
        P.queue.erase(P.queue.begin());
    } else if (CurrentLoop != LoopField && P.script[P.at].kind != StepTitle &&
               P.script[P.at].kind != StepSaveEnd && P.script[P.at].kind != StepPerish &&
               !((P.script[P.at].kind == StepBoss || P.script[P.at].kind == StepLevelEnd) &&
                 CurrentLoop == LoopEnding)) {
        word = 0;    // an announcement, a flash, a fall
    } else {
        for (int i = 0; i < 8; i++) {
            word = StepWord();
            if (word != -2)
                break;
            if (!P.queue.empty()) {
                word = P.queue.front();
                P.queue.erase(P.queue.begin());
                break;
            }
            if (P.at >= P.steps)
                return -1;
        }
        if (word < 0)
            word = 0;
    }
    P.lastWord = word;
    return word;
}

int Attempt(const std::string &mode, const std::string &out);

} // namespace

int main(int argc, char **argv)
{
    std::string mode = argc == 3 ? argv[1] : "";
    if (mode != "firstlevel" && mode != "playthrough" && mode != "gameover") {
        std::fprintf(stderr, "usage: mkplaythrough firstlevel|playthrough|gameover OUTDIR\n");
        return 2;
    }
    if (!NoSaveHere("mkplaythrough"))
        return 2;
    std::string out = argv[2];
    if (mode == "gameover") {
        Script.assign(GameOverRun, GameOverRun + sizeof GameOverRun / sizeof GameOverRun[0]);
    } else {
        // the first level alone, or the whole route
        for (int i = 0; i < RouteSteps && !(mode == "firstlevel" && Route[i].kind == StepLevelEnd); i++)
            Script.push_back(Route[i]);
        Script.push_back({ StepWait, 0, 0, 0, 60, 0, 0, 0, 0 });
    }
    P.script = Script.data();
    P.steps = (int)Script.size();
    unsigned char flags[FlagBytes] = {};
    flags[FlagSpells] = 255;
    BuildRooms(flags);
    RideConveyors = true;

    // QW_PILOT_WAITS=w1,w2,...: the parts' waits to begin with, to play
    // one attempt again
    if (const char *waits = std::getenv("QW_PILOT_WAITS"))
        for (int part = 0; part < RouteParts && *waits; part++) {
            PartWait[part] = std::atoi(waits);
            waits += std::strcspn(waits, ",");
            waits += *waits == ',';
        }
#ifdef _WIN32
    // no fork: one attempt (the replays are made on Linux)
    return Attempt(mode, out);
#else
    // Each attempt in a process of its own, from the title; a part that
    // fails is tried again with a longer wait as it begins.
    for (int attempt = 1;; attempt++) {
        std::fflush(nullptr);
        pid_t child = fork();
        if (child < 0) {
            std::perror("mkplaythrough: fork");
            return 1;
        }
        if (child == 0) {
            int code = Attempt(mode, out);
            std::fflush(nullptr);
            _exit(code);
        }
        int status = 0;
        if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
            std::fprintf(stderr, "mkplaythrough: attempt %d did not end by itself\n", attempt);
            return 1;
        }
        int code = WEXITSTATUS(status);
        if (code == 0)
            std::remove((out + "/" + mode + ".failed.recording").c_str());
        if (code == 0 || code < 10 || mode == "gameover")
            return code;
        int part = code - 10;
        if (++PartWait[part] > MaxPartWait) {
            std::fprintf(stderr, "mkplaythrough: part %d of the route failed %d times; giving up\n", part,
                         MaxPartWait + 1);
            return 1;
        }
        std::fprintf(stderr, "mkplaythrough: attempt %d failed in the part after level %d; again, from the title\n",
                     attempt, part);
    }
#endif
}

namespace {

// One run of the script from the title: 0 when it is played and written,
// 10 + the part it failed in, or 1.
int Attempt(const std::string &mode, const std::string &out)
{
    std::string recorded = out + "/" + mode + ".recording";
    RecordRun(recorded, Poll);
    if (P.error || P.at < P.steps) {
        std::fprintf(stderr,
                     "mkplaythrough: %s: %s (poll %lld, step %d, room %d, %d of map %d, hero %d at %d, %d, "
                     "points %d/%d/%d/%d, weapon %d of element %d)\n",
                     mode.c_str(), P.error ? P.error : "the script was not played to its end", P.polls, P.at,
                     RoomX, RoomY, CurrentMap, PlayerHp, ActorX[0], ActorY[0], MagicPoints[0], MagicPoints[1],
                     MagicPoints[2], MagicPoints[3], WeaponLevel, WeaponElement);
        // kept apart, since the next attempt records over the other
        std::string failed = out + "/" + mode + ".failed.recording";
        std::rename(recorded.c_str(), failed.c_str());
        std::fprintf(stderr, "mkplaythrough: the run so far is in %s\n", failed.c_str());
        return 10 + CurrentPart();
    }
    std::string text = ReadAll(recorded);
    std::remove(recorded.c_str());
    std::string header = mode == "firstlevel"
                             ? "# firstlevel: from the title, START: the SPELL list, the watch house cleared and\n"
                               "# its OPENGATE1 scroll, level 1's gate opened and entered, its items taken and\n"
                               "# its boss beaten, all through the real program with nothing given.\n"
                         : mode == "playthrough"
                             ? "# playthrough: from the title, START: the route of tools/pilots/route.h, each\n"
                               "# level's gate opened, the level walked and its boss beaten, the ending\n"
                               "# (\"CONGRATULATIONS!\"), SAVEEND and CONTINUE into the second playthrough,\n"
                               "# through the real program with nothing given.\n"
                             : "# gameover: from the title, START: the hero runs into the start room's walkers\n"
                               "# until the game is over, SAVEEND, and CONTINUE into the saved game.\n";
    for (const std::string &line : P.log)
        header += line;
    char summary[200];
    std::snprintf(summary, sizeof summary,
                  "# %lld polls. Made by tools/pilots/mkplaythrough; tools/rerecord-replays makes it anew.\n", P.polls);
    if (text.empty() || !WriteAll(out + "/" + mode + ".txt", header + summary + text)) {
        std::fprintf(stderr, "mkplaythrough: cannot write %s/%s.txt\n", out.c_str(), mode.c_str());
        return 1;
    }
    std::printf("%s: %lld polls\n", mode.c_str(), P.polls);
    return 0;
}

} // namespace
