// boss.cpp -- the boss fights of the eight levels: set-up, the per-frame
// step and the defeat. They come with the boss issue.
#include "actors/actors.h"

void BossSetup() {}

void BossUpdate() {}

void BossDefeated() {}
