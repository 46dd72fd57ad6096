// The earth and its atmosphere, drawn first in every orbit frame with depth testing off.
//
// The rim is a glowing blue band along the upper half of the earth's outline: two quad strips
// over the angle a in the plane through the rim sphere's centre perpendicular to the camera
// position, D(a) = axisU·sin a − axisV·cos a. The outer glow fades from pale blue on the outline
// (radius 50) to transparent just outside it (50.4); the inner haze from transparent white at
// radius 40 to the same pale blue at the outline. Both are added (source alpha, one) untextured.
//
// The surface is the patch display list made at set-up (a cap of the radius-40 sphere whose
// vertex colours carry a fixed light direction) through the register combiners' dot-product bump
// map: colour = 2·max(0, L·N)·earth, N from the normal map on unit 1. Both units share one texture
// matrix so the picture and its normals stay in register. The cloud layers are the same patch
// again, raised 0.03 each time and added, each with its own scale and slow drift; their
// fragments of alpha 0 add nothing and are rejected (fill.h).
//
// State left: face culling on, combiners off, unit 0 active with the identity texture matrix,
// texturing off on unit 1, blend (source alpha, one), the modelview raised by 0.12.
#include "scene/earth.h"

#include "scene/fill.h"
#include "scene/state.h"

#include "assets/texture.h"
#include "glview/combiners.h"
#include "glview/glv.h"

#include <GL/gl.h>

#include <cmath>

namespace {

const Vector3D kRimCentre(0.0f, -50.0f, 0.0f);
constexpr float kRimInner = 40.0f;   // scene units
constexpr float kRimOutline = 50.0f;
constexpr float kRimOuter = 50.4f;
constexpr float kRimStart = -1.5f;   // radians
constexpr float kRimEnd = 1.5f;
constexpr float kRimStep = 0.05f;

inline Vector3D rimDirection(const Vector3D& axisU, const Vector3D& axisV, float a)
{
    return axisU * std::sin(a) - axisV * std::cos(a);
}

inline void vertex(const Vector3D& p) { glVertex3f(p.x, p.y, p.z); }

// Pale blue at the top of the outline, fading towards the ends of the arc.
inline float rimGlow(float a) { return 0.5f / (5.0f * a * a + 1.0f); }

// The earth texture matrix, the same on both units: patch (p, q) → (−5(q + 0.34), −5(p + 0.2)).
void loadEarthTextureMatrix()
{
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glScalef(-5.0f, 5.0f, 1.0f);
    glRotatef(-90.0f, 0.0f, 0.0f, 1.0f);
    glTranslatef(0.2f, 0.34f, 0.0f);
    glMatrixMode(GL_MODELVIEW);
}

void callEarthPatch()
{
    syncRegisterCombiners();
    glCallList(earthPatchList);
}

}  // namespace

int rimPairCount()
{
    int pairs = 0;
    for (float a = kRimStart; a < kRimEnd; a = a + kRimStep) ++pairs;
    return pairs;
}

void drawEarthAndAtmosphere(const Vector3D& axisU, const Vector3D& axisV)
{
    glBegin(GL_QUAD_STRIP);
    for (float a = kRimStart; a < kRimEnd; a = a + kRimStep) {
        const Vector3D d = rimDirection(axisU, axisV, a);
        const float g = rimGlow(a);
        glColor4f(g, g, 1.0f, 1.0f);
        vertex(kRimCentre + d * kRimOutline);
        glColor4f(0.0f, 0.0f, 1.0f, 0.0f);
        vertex(kRimCentre + d * kRimOuter);
    }
    glEnd();
    glBegin(GL_QUAD_STRIP);
    for (float a = kRimStart; a < kRimEnd; a = a + kRimStep) {
        const Vector3D d = rimDirection(axisU, axisV, a);
        const float g = rimGlow(a);
        glColor4f(1.0f, 1.0f, 1.0f, 0.0f);
        vertex(kRimCentre + d * kRimInner);
        glColor4f(g, g, 1.0f, 1.0f);
        vertex(kRimCentre + d * kRimOutline);
    }
    glEnd();

    glEnable(GL_CULL_FACE);
    setRegisterCombinersEnabled(true);
    activeTextureARB(GL_TEXTURE0_ARB);
    loadEarthTextureMatrix();
    earthTexture->bind();
    activeTextureARB(GL_TEXTURE1_ARB);
    loadEarthTextureMatrix();
    earthNormalMap->bind();
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    callEarthPatch();
}

void drawCloudLayers(float t)
{
    activeTextureARB(GL_TEXTURE0_ARB);
    cloudLayerTexture->bind();
    activeTextureARB(GL_TEXTURE1_ARB);
    cloudLayerNormalMap->bind();
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);

    const ZeroAlphaRejected clear;   // the cloud texels of alpha 0; put back as the function returns
    for (int i = 0; i < 4; ++i) {
        glTranslatef(0.0f, 0.03f, 0.0f);
        const float fi = static_cast<float>(i);
        const float scale = 5.0f - fi;
        // 456·i and 4·i are whole numbers of radians: each layer starts at its own offset and
        // drifts slowly its own way, plus 0.01 per clock unit in the second direction.
        const float x = static_cast<float>(std::cos(456.0 * i) + 0.001 * t * std::cos(4.0 * i));
        const float y = static_cast<float>(std::sin(456.0 * i) + 0.001 * t * std::sin(4.0 * i) + 0.01 * t);
        for (GLenum unit : {GL_TEXTURE0_ARB, GL_TEXTURE1_ARB}) {
            activeTextureARB(unit);
            glMatrixMode(GL_TEXTURE);
            glLoadIdentity();
            glScalef(scale, scale, 1.0f);
            glTranslatef(x, y, 0.0f);
            glMatrixMode(GL_MODELVIEW);
        }
        callEarthPatch();
    }

    setRegisterCombinersEnabled(false);
    activeTextureARB(GL_TEXTURE1_ARB);
    glDisable(GL_TEXTURE_2D);
    activeTextureARB(GL_TEXTURE0_ARB);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
}
