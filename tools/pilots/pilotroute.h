// SPDX-License-Identifier: MIT
// pilotroute.h -- the replay pilots' map of the rooms and their search for
// a way through them (mkreplays, mkplaythrough). The hero goes from block
// centre to block centre on floor, jumps a single chasm or hole block onto
// floor beyond (two with the second jump), sinks into holes where asked
// to, and crosses a room edge where the edge block and the one inside it
// are floor on both sides. The rooms are those the game builds (LoadRoom);
// the current room is read live, so events that change it are followed.
// Follow walks a planned way move by move.
#pragma once

#include "driver/driver.h"
#include "field/field.h"
#include "input/input.h"
#include "save/save.h"
#include "tools/pilots/pilot.h"

#include <cstring>
#include <vector>

namespace {

// --- the rooms ------------------------------------------------------------

unsigned char Codes[2][64][256];   // [map][room][block], as the game builds them

// Every code but what pushes, swallows or stops the hero.
bool Walkable(int code)
{
    return !(code >= BlockConveyorUp && code <= BlockHiddenHole) && !(code >= BlockChasm && code <= BlockSolidLast) &&
           code != BlockWall;
}
bool Hole(int code) { return code == BlockHiddenHole || (code >= BlockHoleFirst && code <= BlockHoleLast); }
bool Jumpable(int code) { return code == BlockChasm || Hole(code); }

void BuildRooms(const unsigned char *flags)
{
    for (int map = 0; map < 2; map++)
        for (int room = 0; room < 64; room++) {
            ResetGameState(ResetToProgramStart);
            std::memcpy(ProgressFlags, flags, sizeof ProgressFlags);
            CurrentMap = map;
            RoomX = room % 8;
            RoomY = room / 8;
            LoadRoom();
            std::memcpy(Codes[map][room], RoomMap, 256);
        }
    ResetGameState(ResetToProgramStart);
}

// The rooms built anew under what the game holds now (its flags: gates
// opened, rooms cleared); every listed table is put back as it was, so the
// run goes on as if nothing had happened.
[[maybe_unused]] void RefreshRooms()
{
    static std::vector<unsigned char> saved;
    saved.clear();
    auto size = [](const StateVar &v) {
        size_t n = v.type == StateByte ? 1 : 4;
        for (int d = 0; d < v.rank; d++)
            n *= v.count[d];
        return n;
    };
    for (int i = 0; i < StateVarCount(); i++) {
        const StateVar &v = StateVarAt(i);
        const unsigned char *p = (const unsigned char *)v.address;
        saved.insert(saved.end(), p, p + size(v));
    }
    for (int map = 0; map < 2; map++)
        for (int room = 0; room < 64; room++) {
            CurrentMap = map;
            RoomX = room % 8;
            RoomY = room / 8;
            LoadRoom();
            std::memcpy(Codes[map][room], RoomMap, 256);
        }
    size_t at = 0;
    for (int i = 0; i < StateVarCount(); i++) {
        const StateVar &v = StateVarAt(i);
        std::memcpy(v.address, saved.data() + at, size(v));
        at += size(v);
    }
}

int CodeOf(int map, int room, int c, int r)
{
    if (map == CurrentMap && room == RoomY * 8 + RoomX)
        return RoomMap[r * 16 + c];   // the room as it stands now
    return Codes[map][room][r * 16 + c];
}

// --- the hero's graph -----------------------------------------------------

struct Node {
    int room, c, r;
    bool operator==(const Node &o) const { return room == o.room && c == o.c && r == o.r; }
};

// MoveJump2: over two blocks, jumping again in the air; MoveRide: onto a
// conveyor, carried to where it leaves him (`via` its last block).
enum MoveKind { MoveStep, MoveJump, MoveCross, MoveSink, MoveJump2, MoveRide };

struct Move {
    MoveKind kind;
    int dir;      // ButtonUp, ButtonRight, ButtonDown or ButtonLeft
    Node from, to;
    Node via = {0, 0, 0};
};

const int Dirs[4] = {ButtonUp, ButtonRight, ButtonDown, ButtonLeft};
const int Dc[4] = {0, 1, 0, -1}, Dr[4] = {-1, 0, 1, 0};

// Whether the pilot rides conveyors (mkreplays keeps off them).
bool RideConveyors = false;

bool Belt(int code) { return code >= BlockConveyorUp && code <= BlockConveyorLeft; }
int BeltSide(int code) { return (code - BlockConveyorUp) % 4; }   // up, right, down, left

// Onto the conveyor at (c, r) from side `d`: carried along it until the
// next block is floor (he arrives there) or it pins him against what
// stops it (he steps off to either side).
void RideMoves(int map, const Node &n, int d, int c, int r, std::vector<Move> &moves)
{
    if ((BeltSide(CodeOf(map, n.room, c, r)) + 2) % 4 == d)
        return;   // against it
    for (int k = 0; k < 32; k++) {
        int side = BeltSide(CodeOf(map, n.room, c, r));
        int c2 = c + Dc[side], r2 = r + Dr[side];
        int next = c2 < 0 || c2 > 15 || r2 < 0 || r2 > 15 ? 255 : CodeOf(map, n.room, c2, r2);
        if (Belt(next)) {
            c = c2, r = r2;
            continue;
        }
        if (Walkable(next)) {
            moves.push_back({MoveRide, Dirs[d], n, {n.room, c2, r2}, {n.room, c, r}});
            return;
        }
        for (int turn : {1, 3}) {
            int s2 = (side + turn) % 4, c3 = c + Dc[s2], r3 = r + Dr[s2];
            if (c3 >= 1 && c3 <= 14 && r3 >= 1 && r3 <= 14 && Walkable(CodeOf(map, n.room, c3, r3)))
                moves.push_back({MoveRide, Dirs[d], n, {n.room, c3, r3}, {n.room, c, r}});
        }
        return;
    }
}

bool SecretRoom(int map, int room) { return map == MapWorld && RoomDescriptors[room].code == RoomSecret; }

// Where crossing edge `side` from block (c, r) of a room leads, if it can.
bool CrossTo(int map, const Node &n, int side, Node *to)
{
    int c = n.c, r = n.r;
    bool ok = side == 0 ? r == 1 : side == 1 ? c == 14 : side == 2 ? r == 14 : c == 1;
    if (!ok)
        return false;
    int ec = c + Dc[side], er = r + Dr[side];
    if (!Walkable(CodeOf(map, n.room, ec, er)))
        return false;
    int rx = n.room % 8, ry = n.room / 8;
    if (!SecretRoom(map, n.room) || side == 3) {
        rx = (rx + Dc[side] + 8) % 8;
        ry = (ry + Dr[side] + 8) % 8;
    }
    int room = ry * 8 + rx;
    // Arriving: x 4 / 220 or y 6 / 226, on the block inside the edge.
    int ac = side == 1 ? 1 : side == 3 ? 14 : c, ar = side == 2 ? 1 : side == 0 ? 14 : r;
    int oc = side == 1 ? 0 : side == 3 ? 15 : c, orr = side == 2 ? 0 : side == 0 ? 15 : r;
    if (!Walkable(CodeOf(map, room, ac, ar)) || !Walkable(CodeOf(map, room, oc, orr)))
        return false;
    *to = {room, ac, ar};
    return true;
}

std::vector<Move> MovesFrom(int map, const Node &n, bool sink)
{
    std::vector<Move> moves;
    for (int d = 0; d < 4; d++) {
        int c = n.c + Dc[d], r = n.r + Dr[d];
        if (c < 0 || c > 15 || r < 0 || r > 15)
            continue;
        int code = CodeOf(map, n.room, c, r);
        if (Walkable(code)) {
            moves.push_back({MoveStep, Dirs[d], n, {n.room, c, r}});
        } else if (Belt(code) && RideConveyors) {
            RideMoves(map, n, d, c, r, moves);
        } else if (sink && Hole(code)) {
            moves.push_back({MoveSink, Dirs[d], n, {n.room, c, r}});
        } else if (Jumpable(code)) {
            int c2 = c + Dc[d], r2 = r + Dr[d];
            if (c2 >= 0 && c2 <= 15 && r2 >= 0 && r2 <= 15 && Walkable(CodeOf(map, n.room, c2, r2)))
                moves.push_back({MoveJump, Dirs[d], n, {n.room, c2, r2}});
            int c3 = c2 + Dc[d], r3 = r2 + Dr[d];
            if (TestFlag(FlagItems, ItemSecondJump) && c3 >= 0 && c3 <= 15 && r3 >= 0 && r3 <= 15 &&
                Jumpable(CodeOf(map, n.room, c2, r2)) && Walkable(CodeOf(map, n.room, c3, r3)))
                moves.push_back({MoveJump2, Dirs[d], n, {n.room, c3, r3}});
        }
        Node to;
        if (CrossTo(map, n, d, &to))
            moves.push_back({MoveCross, Dirs[d], n, to});
    }
    return moves;
}

// Breadth-first from `from` to the nearest move that `wanted` accepts;
// the path of moves, ending with that one. Empty when there is none.
template <typename Want>
std::vector<Move> PathTo(int map, const Node &from, bool sink, Want wanted)
{
    static int seen[64][256];
    static Move via[64][256];
    static Node prev[64][256];
    static int stamp = 0;
    stamp++;
    std::vector<Node> queue{from};
    seen[from.room][from.r * 16 + from.c] = stamp;
    for (size_t q = 0; q < queue.size(); q++) {
        Node n = queue[q];
        for (const Move &m : MovesFrom(map, n, sink)) {
            if (wanted(n, m)) {
                std::vector<Move> path{m};
                for (Node k = n; !(k == from);) {
                    Move step = via[k.room][k.r * 16 + k.c];
                    path.insert(path.begin(), step);
                    k = prev[k.room][k.r * 16 + k.c];
                }
                return path;
            }
            if (m.kind == MoveSink)
                continue;
            int &s = seen[m.to.room][m.to.r * 16 + m.to.c];
            if (s == stamp)
                continue;
            s = stamp;
            via[m.to.room][m.to.r * 16 + m.to.c] = m;
            prev[m.to.room][m.to.r * 16 + m.to.c] = n;
            queue.push_back(m.to);
        }
    }
    return {};
}

// --- walking a way --------------------------------------------------------

// The block holding the hero's body.
Node HeroNode()
{
    int cx = ActorX[0] + 15, cy = ActorY[0] + 12;
    return {HeroRoom(), cx < 0 ? 0 : cx > 255 ? 15 : cx / 16, cy < 0 ? 0 : cy > 255 ? 15 : cy / 16};
}

// A way being walked: its moves, the one being made, and whether a jump
// has taken off.
struct Walk {
    std::vector<Move> path;
    size_t at = 0;
    int phase = 0;
};

enum MoveDone { MoveGoing, MoveMade, MoveAcross };

// The buttons for the move being made, from block centre to block centre;
// *done says when it is made, or when he has come out across the edge
// (the secret room's exits lead back into itself, so by where he stands).
int MoveWord(Walk &w, int lastWord, MoveDone *done)
{
    const Move &m = w.path[w.at];
    *done = MoveGoing;
    if (m.kind == MoveStep) {
        if (ActorX[0] == CentreX(m.to.c) && ActorY[0] == CentreY(m.to.r) && ActorZ[0] == 0) {
            *done = MoveMade;
            return 0;
        }
        return Toward(CentreX(m.to.c), CentreY(m.to.r));
    }
    if (m.kind == MoveJump || m.kind == MoveJump2) {
        if (w.phase == 0) {
            // take off from the centre of the block before the gap, with
            // JUMP fresh
            if (ActorX[0] != CentreX(m.from.c) || ActorY[0] != CentreY(m.from.r))
                return Toward(CentreX(m.from.c), CentreY(m.from.r));
            if (lastWord & Jump)
                return 0;
            w.phase = 1;
            return m.dir | Jump;
        }
        if (m.kind == MoveJump2 && w.phase == 1 && ActorVz[0] > 1 && AirJumpReady) {
            w.phase = 2;   // the second jump, as soon as he falls
            return m.dir | Jump;
        }
        if (ActorZ[0] < 0)
            return m.dir;
        if (ActorX[0] == CentreX(m.to.c) && ActorY[0] == CentreY(m.to.r)) {
            w.phase = 0;
            *done = MoveMade;
            return 0;
        }
        return Toward(CentreX(m.to.c), CentreY(m.to.r));
    }
    if (m.kind == MoveCross) {
        bool across = HeroRoom() != m.from.room || (m.dir == Right && ActorX[0] < 64) ||
                      (m.dir == Left && ActorX[0] > 192) || (m.dir == Down && ActorY[0] < 64) ||
                      (m.dir == Up && ActorY[0] > 192);
        if (across) {
            *done = MoveAcross;
            return 0;
        }
        // keep to the opening's row or column
        int word = m.dir;
        if (m.dir == Left || m.dir == Right)
            word |= ActorY[0] < CentreY(m.from.r) ? Down : ActorY[0] > CentreY(m.from.r) ? Up : 0;
        else
            word |= ActorX[0] < CentreX(m.from.c) ? Right : ActorX[0] > CentreX(m.from.c) ? Left : 0;
        return word;
    }
    if (m.kind == MoveRide) {
        Node at = HeroNode();
        if (at == m.to && ActorZ[0] == 0) {
            *done = MoveMade;
            return 0;
        }
        if (at == m.via || at == m.to)
            return Toward(CentreX(m.to.c), CentreY(m.to.r));   // off at its end
        if (Belt(CodeAt(ActorX[0] + 15, ActorY[0] + 12)))
            return 0;   // carried
        return m.dir;   // onto it
    }
    return m.dir;   // MoveSink: onto the hole until the map changes
}

// The word along the way, `plan` called to make a new one when it has run
// out (it sets w.path; none leaves the hero standing), `made` told of each
// move made or crossed; across an edge the way is planned afresh from
// where he came out.
template <typename Plan, typename Made>
int Follow(Walk &w, int lastWord, Plan plan, Made made)
{
    for (;;) {
        if (w.at >= w.path.size()) {
            w.at = 0;
            w.phase = 0;
            plan();
            if (w.path.empty())
                return 0;
        }
        // knocked off the way (a hit, a push): planned afresh from where he is
        const Move &m = w.path[w.at];
        Node at = HeroNode();
        bool walking = m.kind == MoveStep || ((m.kind == MoveJump || m.kind == MoveJump2) && w.phase == 0);
        if (walking && ActorZ[0] == 0 && !(at == m.from) && !(at == m.to)) {
            w.path.clear();
            continue;
        }
        MoveDone done;
        int word = MoveWord(w, lastWord, &done);
        if (done == MoveGoing)
            return word;
        made(w.path[w.at], done);
        if (done == MoveMade)
            w.at++;
        else
            w.path.clear();
    }
}

} // namespace
