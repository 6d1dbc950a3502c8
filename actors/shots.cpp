// shots.cpp -- the hero's five shot slots. Firing and flight come with
// the weapon; until then a room build frees the slots.
#include "actors/actors.h"

#include "display/display.h"

int ShotKind[ShotSlots];
int ShotX[ShotSlots] = { -8, -8, -8, -8, -8 };
int ShotY[ShotSlots] = { -8, -8, -8, -8, -8 };
int ShotZ[ShotSlots];
int ShotDx[ShotSlots], ShotDy[ShotSlots];
int ShotFall[ShotSlots], ShotBounces[ShotSlots], ShotTarget[ShotSlots];

constinit const StateVar ShotState[] = {
    StateRow("ShotKind", ShotKind, {0, 4}),
    StateRow("ShotX", ShotX, StatePosition, -8),
    StateRow("ShotY", ShotY, StatePosition, -8),
    StateRow("ShotZ", ShotZ, StatePosition),
    StateRow("ShotDx", ShotDx, StatePosition),
    StateRow("ShotDy", ShotDy, StatePosition),
    StateRow("ShotFall", ShotFall, {0, 1}),
    StateRow("ShotBounces", ShotBounces, StateByteValue),
    StateRow("ShotTarget", ShotTarget, {0, ActorSlots - 1}),
    {},
};

void FireShot(int) {}

void UpdateShot(int) {}

void ClearShot(int s)
{
    if (s < 0 || s >= ShotSlots)
        return;
    ShotKind[s] = 0;
    ShotX[s] = -8;
    ShotY[s] = -8;
    ShotDx[s] = 0;
    ShotDy[s] = 0;
    ShotFall[s] = 0;
    ShotBounces[s] = 0;
    HideSprite(ShotSprite + s);
}
