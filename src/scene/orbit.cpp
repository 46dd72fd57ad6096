// The orbit sequence: the station gliding past above the earth (clock 0 … 16), its descent into
// the atmosphere in fire, breaking apart (16 … 25), and from clock 30 the closing still of the
// tilted horizon with the sun's lens flare. Events sit on the scene clock; the camera moves by
// its velocities × frameStep (30 Hz frames); the sun's turn and the break-up advance per drawn
// frame. Each frame is drawn whole: earth, sun glow, station and fire, flare ring, caption.
// It relies on blending being on (set-up turns it on; only the station step turns it off and back)
// and leaves the caption's state, with the modelview the camera raised by 0.12 (the cloud layers'
// climb, which is never undone within a frame).
#include "scene/sequences.h"

#include "scene/earth.h"
#include "scene/fire.h"
#include "scene/flare.h"
#include "scene/station.h"
#include "scene/state.h"

#include "assets/texture.h"
#include "glview/glv.h"
#include "kit/caption.h"
#include "kit/light.h"

#include <GL/glu.h>

// The closing still's line: another of the maker's savers and where to find it.
const char* const kAdvertisingLine = "also try aurora drift by harvelle: www.harvelle.example";

namespace {

void lookAt(const Vector3D& eye, const Vector3D& target, const Vector3D& up)
{
    gluLookAt(eye.x, eye.y, eye.z, target.x, target.y, target.z, up.x, up.y, up.z);
}

void descend()
{
    cameraTarget.y -= 2.0f;   // a jump, not a glide
    cameraEyeVelocity.y = 0.001f;
    cameraEyeVelocity.z = 0.01f;
    cameraTargetVelocity.y = -0.01f;
    cameraTargetVelocity.z = 0.01f;
}

void setUpFinalShot()
{
    cameraTargetVelocity = Vector3D(0.0f, 0.0f, 0.0f);
    cameraEyeVelocity = Vector3D(0.0f, 0.0f, 0.0f);
    cameraEye = Vector3D(0.0f, 0.0f, -12.0f);
    cameraTarget = Vector3D(0.0f, 0.0f, 5.0f);
    cameraUp = Vector3D(0.5f, 1.0f, 0.0f);   // the horizon tilted
    sunPosition = Vector3D(10.0f, 1.0f, 10.0f);
}

void drawStationAndFire(float t)
{
    markDrawGroup(DrawGroup::station);
    activeTextureARB(GL_TEXTURE0_ARB);
    hullTexture->bind();
    activeTextureARB(GL_TEXTURE1_ARB);
    foilTexture->bind();   // its coordinates pass through the last cloud layer's texture matrix
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    glDisable(GL_BLEND);
    glEnable(GL_LIGHTING);
    sceneLight->apply();
    glPushMatrix();
    glTranslatef(stationPosition.x, stationPosition.y, stationPosition.z);
    drawStation(breakUp);
    glPopMatrix();

    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glDepthMask(GL_FALSE);
    glDisable(GL_TEXTURE_2D);
    activeTextureARB(GL_TEXTURE0_ARB);
    glDisable(GL_TEXTURE_2D);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    markDrawGroup(DrawGroup::fire);
    drawReentryFire(t);
}

}  // namespace

void drawOrbitSequence(float sceneTime, float frameStep)
{
    const float t = sceneTime;

    cameraEye += cameraEyeVelocity * frameStep;
    cameraTarget += cameraTargetVelocity * frameStep;
    if (t > 16.0f && descentPending) {
        descentPending = 0;
        descend();
    }
    if (t > 25.0f && finalShotPending) {
        finalShotPending = 0;
        setUpFinalShot();
    }
    if (t > 12.0f) sunPosition = sunPosition.rotate(Vector3D(0.0f, 0.0001f, 0.0f));   // radians per frame
    stationPosition = cameraTarget;

    glLoadIdentity();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    lookAt(cameraEye, cameraTarget, cameraUp);

    activeTextureARB(GL_TEXTURE0_ARB);
    glDisable(GL_TEXTURE_2D);
    activeTextureARB(GL_TEXTURE1_ARB);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_CULL_FACE);

    // From the camera position read as a vector from the origin, not the viewing direction.
    axisU = cameraEye.cross(Vector3D(0.0f, 1.0f, 0.0f)).normalize();
    axisV = cameraEye.cross(axisU).normalize();

    markDrawGroup(DrawGroup::earth);
    drawEarthAndAtmosphere(axisU, axisV);
    markDrawGroup(DrawGroup::clouds);
    drawCloudLayers(t);   // leaves everything after it 0.12 higher

    const FlareFrame flare = orbitFlareFrame(cameraEye, cameraTarget, sunPosition, axisU, axisV);
    markDrawGroup(DrawGroup::sunGlow);
    drawSunGlow(flare, sunPosition);

    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);

    float inc = (t - 22.0f) * 0.01f;   // break-up units per drawn frame
    if (inc > 0.01f) inc = 0.01f;
    breakUp += inc;
    if (breakUp < 0.0f) breakUp = 0.0f;

    if (t < 25.0f) drawStationAndFire(t);

    glDepthMask(GL_TRUE);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    markDrawGroup(DrawGroup::flareRing);
    drawFlareRing(flare, sunPosition);

    markDrawGroup(DrawGroup::caption);
    if (t < 18.0f) drawCaption("russian spacestation orvik, 23 mars 2001", (t - 5.0f) * 20.0f, false);
    else if (t < 25.0f) drawCaption("orvik enters the atmosphere", (t - 18.0f) * 20.0f, false);
    else drawCaption(kAdvertisingLine, (t - 31.0f) * 20.0f, true);
}
