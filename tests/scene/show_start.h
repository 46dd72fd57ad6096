// The scene state a sequence writes, back to its value at program start, for tests that play
// part of the show in a process whose later tests expect a show that has not begun.
#pragma once

#include "scene/state.h"

inline void restartShow()
{
    sunPosition = Vector3D(0.0f, 1.5f, 10.0f);
    cameraEye = Vector3D(0.0f, 0.0f, -10.0f);
    cameraTarget = Vector3D(3.0f, 3.0f, -20.0f);
    stationPosition = cameraTarget;
    cameraUp = Vector3D(0.0f, 1.0f, 0.0f);
    cameraTargetVelocity = Vector3D(-0.01f, -0.01f, 0.05f) * 0.2f;
    cameraEyeVelocity = Vector3D(0.0f, 0.0f, 0.0f);
    breakUp = 0.0f;
    descentPending = finalShotPending = interludePending = 1;
    sceneClock = 0.0f;
    lastTick = 0;
}
