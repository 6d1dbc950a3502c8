// SPDX-License-Identifier: MIT
// progression.h -- the progression test's model, as the playthrough test
// asks it: what the hero holds at each level's end on the route of
// tools/pilots/route.h.
#pragma once

#include "tools/pilots/route.h"

#include <string>
#include <vector>

struct LevelHeld {
    int level;
    unsigned char flags[25];   // every flag the route has set by then
    int maxMagic[4];           // FIRE, ICE, WIND, STONE
    int maxHp;
};

// Walks a route (the playthrough's: Route, RouteSteps) over the model:
// the faults of the steps it cannot take, none when every one is possible.
// `held`: what each level's end leaves.
std::vector<std::string> WalkRoute(const RouteStep *route, int steps, std::vector<LevelHeld> *held);
