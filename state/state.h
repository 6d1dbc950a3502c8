// SPDX-License-Identifier: MIT
// state.h -- how a subsystem lists its program-wide tables, so that the
// state dump, the state files, the reset of a new game and the replays'
// check points all walk the same lists. The file that defines a table
// lists it once, beside its definition, and its subsystem's header
// declares the list:
//
//     const StateVar ShotState[] = {
//         StateRow("ShotKind", ShotKind, {0, 4}),
//         StateRow("ShotX", ShotX, StatePosition, -8),
//         {},
//     };
//
// A row gives the key (the table's own name), the table (its element
// type, counts and shape come from its declaration), the range of every
// element, the value every element has when the program starts, and how
// long the value lives. An empty row ends a list. A new table joins the
// dump, state files, the reset and the hash with one row in its owner's
// list; a file that starts owning tables starts a list, which its header
// declares and StateLists in driver/state.cpp names. Nothing here knows
// any subsystem, so every folder may include it.
#pragma once

#include <type_traits>

enum StateType : unsigned char { StateInt, StateUnsigned, StateByte };

enum StateLife : unsigned char {
    LifeGame,    // a new game puts it back to its start value
    LifeRun,     // runs on from one game of a run to the next
    LifeAlias,   // another name for an element listed before it: dumped and loaded, no more
    LifeReport,  // the kit's handles, the exit status: dumped only
};

enum StateCheck : unsigned char {
    CheckRange,      // low <= value <= high
    CheckCellWord,   // and the tile number (bits 0-8) names a tile of the sheet
    CheckOneBit,     // and exactly one bit is set
};

struct StateRange {
    long long low, high;
    StateCheck check = CheckRange;
};

struct StateVar {
    const char *name;          // null ends a list
    void *address;
    StateType type;
    int rank;                  // 0 one value; 1-3 arrays of arrays
    int count[3];              // elements per dimension, outermost first
    StateRange range;          // of every element, unless...
    const StateRange *fields;  // ...given per index of the innermost dimension
    long long start;           // every element's value when the program starts
    StateLife life;
};

// Ranges several owners share.
constexpr StateRange StateAnyInt{-2147483647LL - 1, 2147483647LL};
constexpr StateRange StateByteValue{0, 255};
constexpr StateRange StateFlag{0, 1};
// Positions, speeds and counters that stay well inside 16 bits, so that
// products and sums of two of them cannot overflow an int.
constexpr StateRange StatePosition{-32768, 32767};

template <typename T>
constexpr StateType StateTypeOf()
{
    using E = std::remove_cv_t<std::remove_all_extents_t<T>>;
    static_assert(std::is_same_v<E, int> || std::is_same_v<E, unsigned> ||
                      std::is_same_v<E, unsigned char>,
                  "state tables hold int, unsigned or unsigned char");
    return std::is_same_v<E, int> ? StateInt : std::is_same_v<E, unsigned> ? StateUnsigned : StateByte;
}

template <typename T>
constexpr StateVar StateRow(const char *name, T &table, StateRange range, long long start = 0,
                            StateLife life = LifeGame)
{
    static_assert(std::rank_v<T> <= 3, "at most three dimensions");
    return StateVar{name, &table, StateTypeOf<T>(), (int)std::rank_v<T>,
                    {(int)std::extent_v<T, 0>, (int)std::extent_v<T, 1>, (int)std::extent_v<T, 2>},
                    range, nullptr, start, life};
}

// A table whose innermost index names fields with ranges of their own.
template <typename T, int N>
constexpr StateVar StateRow(const char *name, T &table, const StateRange (&fields)[N],
                            long long start = 0, StateLife life = LifeGame)
{
    static_assert(std::rank_v<T> >= 1 && std::extent_v<T, std::rank_v<T> - 1> == N,
                  "one range per index of the innermost dimension");
    StateVar v = StateRow(name, table, fields[0], start, life);
    v.fields = fields;
    return v;
}

// ---------------------------------------------------------------------------
// The rules every walk of the lists follows.

// Elements of the whole table, all dimensions flat.
inline int Elements(const StateVar &v)
{
    int n = 1;
    for (int d = 0; d < v.rank; d++)
        n *= v.count[d];
    return n;
}

// Element i of the flat table, widened without loss.
inline long long Get(const StateVar &v, int i)
{
    switch (v.type) {
    case StateInt: return ((const int *)v.address)[i];
    case StateUnsigned: return ((const unsigned *)v.address)[i];
    default: return ((const unsigned char *)v.address)[i];
    }
}

inline void Put(const StateVar &v, int i, long long x)
{
    switch (v.type) {
    case StateInt: ((int *)v.address)[i] = (int)x; break;
    case StateUnsigned: ((unsigned *)v.address)[i] = (unsigned)x; break;
    default: ((unsigned char *)v.address)[i] = (unsigned char)x; break;
    }
}

inline const StateRange &RangeOf(const StateVar &v, int i)
{
    return v.fields ? v.fields[i % v.count[v.rank - 1]] : v.range;
}

// A cell word's tile is checked against the sheet the caller names (its
// tile-number mask and its count of tiles), which this file cannot know.
inline bool InRange(const StateRange &r, long long x, long long tileMask, long long tileCount)
{
    if (x < r.low || x > r.high)
        return false;
    if (r.check == CheckCellWord)
        return (x & tileMask) < tileCount;
    if (r.check == CheckOneBit)
        return (x & (x - 1)) == 0;
    return true;
}

// What the replays' hashes cover, and what a state file may set.
inline bool Hashed(const StateVar &v) { return v.life == LifeGame || v.life == LifeRun; }
inline bool Loadable(const StateVar &v) { return v.life != LifeReport; }
