// The scene's shared state, defined once; see state.h for who writes what.
#include "scene/state.h"

DSound* soundPlayer = nullptr;
Texture* cloudLayerTexture = nullptr;
Texture* cloudLayerNormalMap = nullptr;
Texture* earthTexture = nullptr;
Texture* earthNormalMap = nullptr;
Texture* hullTexture = nullptr;
Texture* foilTexture = nullptr;
Texture* cloudTexture = nullptr;
Texture* fontTexture = nullptr;
Texture* lensTextures[kLensTextures] = {nullptr, nullptr, nullptr, nullptr, nullptr};
Light* sceneLight = nullptr;

Vector3D sunPosition(0.0f, 1.5f, 10.0f);
Vector3D cameraEye(0.0f, 0.0f, -10.0f);
Vector3D cameraTarget(3.0f, 3.0f, -20.0f);
Vector3D stationPosition(3.0f, 3.0f, -20.0f);
Vector3D cameraUp(0.0f, 1.0f, 0.0f);
// The orbit's glide, 1 scene unit per clock unit towards +z: worked out in float at start-up, so
// the components carry float rounding (not exactly −0.002 and 0.01).
Vector3D cameraTargetVelocity = Vector3D(-0.01f, -0.01f, 0.05f) * 0.2f;
Vector3D cameraEyeVelocity(0.0f, 0.0f, 0.0f);
float breakUp = 0.0f;

Vector3D axisU(1.0f, 0.0f, 0.0f);
Vector3D axisV(0.0f, -1.0f, 0.0f);
int32_t descentPending = 1;
int32_t finalShotPending = 1;
int32_t interludePending = 1;
bool skipInvisibleDraws = true;
void (*drawGroupStarts)(DrawGroup) = nullptr;

const char* drawGroupName(DrawGroup group)
{
    switch (group) {
    case DrawGroup::earth: return "earth";
    case DrawGroup::clouds: return "clouds";
    case DrawGroup::sunGlow: return "sun glow";
    case DrawGroup::station: return "station";
    case DrawGroup::fire: return "fire";
    case DrawGroup::flareRing: return "flare ring";
    case DrawGroup::sky: return "sky";
    case DrawGroup::cloudDome: return "cloud dome";
    case DrawGroup::debrisFire: return "debris fire";
    case DrawGroup::caption: return "caption";
    case DrawGroup::count: break;
    }
    return "?";
}

float sceneClock = 0.0f;
uint32_t lastTick = 0;

GLuint earthPatchList = 1;

bool sceneSetupFailed = false;
