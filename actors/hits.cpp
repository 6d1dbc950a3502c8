// hits.cpp -- the hero's health maximum and experience, and the contact
// tests of every frame (shots on enemies, touches, bullets on the hero).
// The tests come with the combat issue.
#include "actors/actors.h"

int PlayerMaxHp = 32;
int PlayerExp;
int TotalExp;
int EnemiesLeft;   // counted enemies of the room still alive
int DropCycle;

void HitEnemyWithShots(int) {}

void TouchPlayer(int) {}

void HitPlayerWithBullet(int) {}

void GainExp(int) {}
