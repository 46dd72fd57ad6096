// The ground-view interlude (clock 25 … 30): a camera inside a curved cloud canopy in front of a
// blue sky watches three burning fragments of the station streak down across the sky, with the
// sun's flare through the lens. All motion is a function of t = clock − 25; the camera looks one
// frame behind the fragments. Drawn with depth testing and culling off: sky, then the cloud dome
// (two drifting copies of the cloud picture multiplied on units 0 and 1), the flare's glow, its
// ring, the fragments and the caption. Left behind: the caption's state (lighting, depth testing
// and culling off, blend (source alpha, one), unit 1 active), both texture matrices the identity,
// the camera in the modelview.
#include "scene/sequences.h"

#include "scene/fill.h"
#include "scene/fire.h"
#include "scene/flare.h"
#include "scene/state.h"

#include "assets/texture.h"
#include "glview/glv.h"
#include "kit/caption.h"

#include <GL/glu.h>

namespace {

void vertex(const Vector3D& p) { glVertex3f(p.x, p.y, p.z); }

void resetTextureUnits()
{
    activeTextureARB(GL_TEXTURE1_ARB);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_TEXTURE_2D);
    activeTextureARB(GL_TEXTURE0_ARB);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
}

// Facing the camera at the look-at point, 30d × 18d at distance 10d: it fills the picture,
// dark blue at the top and paler towards the bottom (axisV points down the screen).
void drawSky(const Vector3D& b)
{
    const float d = 0.1f * b.length();
    glBegin(GL_QUADS);
    glColor4f(0.2f, 0.2f, 0.4f, 1.0f);
    vertex(cameraTarget + (axisU * -15.0f - axisV * 9.0f) * d);
    vertex(cameraTarget + (axisU * 15.0f - axisV * 9.0f) * d);
    glColor4f(0.4f, 0.4f, 0.6f, 1.0f);
    vertex(cameraTarget + (axisU * 15.0f + axisV * 9.0f) * d);
    vertex(cameraTarget + (axisU * -15.0f + axisV * 9.0f) * d);
    glEnd();
}

// One unit's copy of the cloud picture: stretched by 1/`squeeze` across, drifting `drift` per
// clock unit.
void cloudDomeUnit(GLenum unit, float squeeze, float drift, float t)
{
    activeTextureARB(unit);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glScalef(squeeze, 1.0f, 1.0f);
    glTranslatef(drift * t, 0.0f, 0.0f);
    glMatrixMode(GL_MODELVIEW);
    cloudTexture->bind();
}

// Unit 1 set first, so unit 0 is left active.
void cloudDomeTextures(float t)
{
    cloudDomeUnit(GL_TEXTURE1_ARB, 0.1f, 0.07f, t);
    cloudDomeUnit(GL_TEXTURE0_ARB, 0.2f, 0.12f, t);
}

inline void domeVertex(float u, float v)
{
    const float s = 0.5f * u + 0.5f;
    const float q = 0.5f * v + 0.5f;
    multiTexCoord2fARB(GL_TEXTURE0_ARB, s, q);
    multiTexCoord2fARB(GL_TEXTURE1_ARB, s, q);
    glVertex3f(10.0f * u, 2.0f - 10.0f * (u * u + v * v), 10.0f * v - 5.0f);
}

// The canopy y = 2 − 0.1(x² + (z + 5)²) over x −10 … 15, z −15 … 4, its apex one unit above the
// camera.
void drawCloudDome()
{
    const ZeroAlphaRejected clear;   // where either cloud copy is clear, the sky shows unchanged
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    for (float u = -1.0f; u < 1.5f; u = u + 0.1f) {
        const float u2 = u + 0.1f;
        glBegin(GL_QUAD_STRIP);
        for (float v = -1.0f; v < 1.0f; v = v + 0.1f) {
            domeVertex(u, v);
            domeVertex(u2, v);
        }
        glEnd();
    }
}

}  // namespace

void drawGroundInterlude(float sceneTime, float)
{
    const float t = sceneTime;
    if (interludePending) {
        interludePending = 0;
        cameraEye = Vector3D(0.0f, 1.0f, -5.0f);
        cameraTarget = Vector3D(0.0f, 0.0f, 0.0f);
        stationPosition = cameraTarget;
        cameraTargetVelocity = Vector3D(0.0f, 0.0f, 0.0f);
        cameraEyeVelocity = Vector3D(0.0f, 0.0f, 0.0f);
        sunPosition.y += 3.0f;
        sunPosition.x = 8.0f;
    }

    // From the actual viewing direction: with up (0, 1, 0), the screen's left and down.
    const Vector3D b = cameraEye - cameraTarget;
    axisU = b.cross(Vector3D(0.0f, 1.0f, 0.0f)).normalize();
    axisV = b.cross(axisU).normalize();

    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    gluLookAt(cameraEye.x, cameraEye.y, cameraEye.z, cameraTarget.x, cameraTarget.y, cameraTarget.z,
              cameraUp.x, cameraUp.y, cameraUp.z);

    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    activeTextureARB(GL_TEXTURE1_ARB);
    glDisable(GL_TEXTURE_2D);
    activeTextureARB(GL_TEXTURE0_ARB);
    glDisable(GL_TEXTURE_2D);

    markDrawGroup(DrawGroup::sky);
    drawSky(b);

    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    cloudDomeTextures(t);
    markDrawGroup(DrawGroup::cloudDome);
    drawCloudDome();

    resetTextureUnits();
    const FlareFrame flare = interludeFlareFrame(cameraEye, cameraTarget, sunPosition, axisU, axisV);
    markDrawGroup(DrawGroup::sunGlow);
    drawSunGlow(flare, sunPosition);

    // Seen from the next frame on: the camera runs one frame behind the fragments.
    cameraTarget.x = 5.0f * t - 5.0f;
    cameraTarget.y = 4.0f - 2.0f * t;

    resetTextureUnits();
    markDrawGroup(DrawGroup::flareRing);
    drawFlareRing(flare, sunPosition);

    stationPosition = cameraTarget;
    markDrawGroup(DrawGroup::debrisFire);
    drawDebrisFire(t);

    markDrawGroup(DrawGroup::caption);
    drawCaption("fiji islands, pacific ocean", t * 20.0f, false);
}
