// hits.cpp -- the hero's health maximum and experience, and the contact
// tests of every frame (shots on enemies, touches, bullets on the hero).
// The tests come with the combat issue.
#include "actors/actors.h"

int PlayerMaxHp = 32;
int PlayerExp;
int TotalExp;
int EnemiesLeft;   // counted enemies of the room still alive
int DropCycle;

// The drop cycle runs on from one game into the next.
constinit const StateVar HitState[] = {
    StateRow("PlayerMaxHp", PlayerMaxHp, StatePosition, 32),
    StateRow("PlayerExp", PlayerExp, {0, 127}),
    StateRow("TotalExp", TotalExp, StateAnyInt),
    StateRow("EnemiesLeft", EnemiesLeft, {-256, 256}),
    StateRow("DropCycle", DropCycle, {0, 3}, 0, LifeRun),
    {},
};

void HitEnemyWithShots(int) {}

void TouchPlayer(int) {}

void HitPlayerWithBullet(int) {}

void GainExp(int) {}
