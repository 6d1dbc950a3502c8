// boss.cpp -- the boss fights of the eight levels: set-up, the per-frame
// step and the defeat. The eight bosses come with the boss issue; until
// then a summoned fight closes the room and plays the fight's music, with
// nobody to fight.
#include "actors/actors.h"

#include "sound/sound.h"

void BossSetup()
{
    ClearRoomActors();
    ActorX[1] = 120;
    ActorY[1] = 120;
    PlayMusic(TrackBoss);
}

void BossUpdate() {}

void BossDefeated() {}
