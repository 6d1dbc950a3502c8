// enemies.cpp -- the room enemies' behaviours. They come with the enemy
// issue; meanwhile enemies stand where the room placed them.
#include "actors/actors.h"

void UpdateEnemy(int) {}

void ScatterActors() {}
