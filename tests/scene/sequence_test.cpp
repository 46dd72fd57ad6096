// The two sequences and their effects on real GL (llvmpipe), with the scene loaded from a fixture
// archive of white pictures (every sprite shows at its full alpha): the orbit's events, the sun's turn and the break-up, the
// station's group transforms, the earth's rim and texture matrices, the flare's elements, the
// fire's geometry, the interlude's first frame, and that skipping draws which add nothing changes
// no pixel. Geometry is captured with glRenderMode(GL_FEEDBACK).
#include "host/contract.h"

#include "scene/earth.h"
#include "scene/fire.h"
#include "scene/flare.h"
#include "scene/sequences.h"
#include "scene/sprite.h"
#include "scene/state.h"
#include "scene/station.h"
#include "station_mesh.h"

#include "assets/datfile.h"
#include "assets/texture.h"
#include "assets/stream.h"
#include "glview/combiners.h"
#include "glview/glv.h"
#include "kit/light.h"
#include "platform/clock.h"

#include "platform/application.h"
#include "platform/glcontext.h"
#include "platform/window.h"
#include "feedback.h"
#include "show_start.h"
#include "scene_archive.h"

#include <GL/glext.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <vector>

namespace {

using Matrix = std::array<float, 16>;   // column-major, as GL keeps it

Matrix currentMatrix(GLenum which)
{
    Matrix m;
    glGetFloatv(which, m.data());
    return m;
}

Matrix lookAtMatrix(const Vector3D& eye, const Vector3D& target, const Vector3D& up, float raise = 0.0f)
{
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    gluLookAt(eye.x, eye.y, eye.z, target.x, target.y, target.z, up.x, up.y, up.z);
    glTranslatef(0.0f, raise, 0.0f);
    const Matrix m = currentMatrix(GL_MODELVIEW_MATRIX);
    glPopMatrix();
    return m;
}

void expectMatrixNear(const Matrix& actual, const Matrix& expected, float tolerance, const char* what)
{
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << what << ", element " << i;
}

// (p, q) through a texture matrix: the first two components.
std::array<float, 2> throughMatrix(const Matrix& m, float p, float q)
{
    return {m[0] * p + m[4] * q + m[12], m[1] * p + m[5] * q + m[13]};
}

Matrix textureMatrixOf(GLenum unit)
{
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &active);
    activeTextureARB(unit);
    const Matrix m = currentMatrix(GL_TEXTURE_MATRIX);
    activeTextureARB(static_cast<GLenum>(active));
    return m;
}

void expectVector(const Vector3D& actual, const Vector3D& expected, float tolerance, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what << ".x";
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what << ".y";
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what << ".z";
}

size_t triangleCount(const std::vector<FeedbackPolygon>& polygons)
{
    size_t n = 0;
    for (const FeedbackPolygon& p : polygons) n += p.size() - 2;
    return n;
}

// Everything a sequence writes, back to its value at program start, and the skipped draws on.
void resetShow()
{
    restartShow();
    skipInvisibleDraws = true;
}

// One window, context and loaded scene for the whole suite (a process has only eight lights, and
// the scene takes one at every load); each test starts from the show's initial state.
class SequenceTest : public ::testing::Test {
protected:
    static constexpr int kSize = 64;

    static void SetUpTestSuite()
    {
        app = new Application;
        GLPixelRequest pixels;
        pixels.alphaBits = 8;
        window = new SaverWindow(*app, "sequence test", pixels, kSize, kSize);
        window->show();
        std::string error;
        context = GLContext::create(*window, error).release();
        ASSERT_NE(context, nullptr) << error;
        ASSERT_TRUE(context->makeCurrent());
        glViewport(0, 0, kSize, kSize);
        app->processMessages();

        fetchExtensionEntryPoints();
        // As the view does on a driver without combiners.
        ASSERT_TRUE(combinerEmulationSupported());
        activateCombinerEmulation();
        combinerParameteriNV = emulatedCombinerParameteriNV;
        combinerInputNV = emulatedCombinerInputNV;
        combinerOutputNV = emulatedCombinerOutputNV;
        finalCombinerInputNV = emulatedFinalCombinerInputNV;

        resetShow();
        sceneSetupFailed = false;
        soundPlayer = nullptr;
        glDeleteLists(earthPatchList, 1);
        saver = new Saver;
        saver->quadric = gluNewQuadric();
        MemorySource source(archiveWithout({}, true));
        saver->datFile = new DatFile(source);
        saver->load();
    }

    static void TearDownTestSuite()
    {
        delete saver;
        saver = nullptr;
        fontTexture = nullptr;
        resetShow();
        deactivateCombinerEmulation();
        fetchExtensionEntryPoints();
        delete context;
        delete window;
        delete app;
    }

    void SetUp() override
    {
        ASSERT_NE(saver, nullptr);
        resetShow();
        scenePerspective();
        glLoadIdentity();
    }

    void TearDown() override { setTickSource({}); }

    // The view's projection: 50° vertical, near 0.1, far 100, square window.
    static void scenePerspective()
    {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(50.0, 1.0, 0.1, 100.0);
        glMatrixMode(GL_MODELVIEW);
    }

    // A box projection that maps [−h, h] in x and y onto the window, so nothing is clipped and
    // window coordinates read back as scene units: x = (wx / kSize × 2 − 1) × h.
    static void boxProjection(float h)
    {
        glDisable(GL_LIGHTING);   // feedback colours would be lit colours
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-h, h, -h, h, -1000.0, 1000.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    static float sceneX(float windowX, float h) { return (windowX / kSize * 2.0f - 1.0f) * h; }

    static std::vector<uint8_t> picture()
    {
        std::vector<uint8_t> p(kSize * kSize * 4);
        glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
        return p;
    }

    // The same draw with invisible elements skipped and sent: the pictures must be equal.
    void expectSkippingChangesNothing(const std::function<void()>& draw, const char* what)
    {
        std::vector<uint8_t> shown[2];
        for (int skip = 0; skip < 2; ++skip) {
            skipInvisibleDraws = skip == 1;
            glClearColor(0.1f, 0.2f, 0.3f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            draw();
            shown[skip] = picture();
        }
        skipInvisibleDraws = true;
        glClearColor(0, 0, 0, 0);
        EXPECT_TRUE(shown[0] == shown[1]) << what << ": skipping invisible draws changed the picture";
    }

    static Application* app;
    static SaverWindow* window;
    static GLContext* context;
    static Saver* saver;
};
Application* SequenceTest::app = nullptr;
SaverWindow* SequenceTest::window = nullptr;
GLContext* SequenceTest::context = nullptr;
Saver* SequenceTest::saver = nullptr;

TEST_F(SequenceTest, DescentFiresOnTheFirstFramePast16AfterTheOldMotion)
{
    const Vector3D oldVelocity = cameraTargetVelocity;
    cameraTarget = Vector3D(0.0f, 0.0f, -4.0f);
    drawOrbitSequence(16.0f, 1.0f);
    EXPECT_TRUE(descentPending) << "clock 16 itself is not past 16";
    expectVector(cameraTarget, Vector3D(0.0f, 0.0f, -4.0f) + oldVelocity, 1e-6f, "target at 16");

    const Vector3D before = cameraTarget;
    drawOrbitSequence(16.001f, 2.0f);
    EXPECT_FALSE(descentPending);
    // Moved by the old velocity × 2 first, then dropped by 2.
    expectVector(cameraTarget, before + oldVelocity * 2.0f - Vector3D(0.0f, 2.0f, 0.0f), 1e-6f, "target after the jump");
    expectVector(cameraEye, Vector3D(0.0f, 0.0f, -10.0f), 0.0f, "eye: its old velocity is 0");
    expectVector(cameraEyeVelocity, Vector3D(0.0f, 0.001f, 0.01f), 0.0f, "eye velocity");
    expectVector(cameraTargetVelocity, Vector3D(oldVelocity.x, -0.01f, 0.01f), 0.0f, "target velocity, x kept");
    expectVector(stationPosition, cameraTarget, 0.0f, "the station follows the target");

    const Vector3D jumped = cameraTarget;
    drawOrbitSequence(16.5f, 3.0f);
    expectVector(cameraTarget, jumped + Vector3D(oldVelocity.x, -0.01f, 0.01f) * 3.0f, 1e-6f, "new glide, no second jump");
    expectVector(cameraEye, Vector3D(0.0f, 0.003f, -9.97f), 1e-6f, "the camera follows");
}

TEST_F(SequenceTest, FinalShotIsSetUpOnTheFirstOrbitFrameFromClock30)
{
    // Through the timeline: the interlude runs at 29.99; the next frame, at 30.005, is the orbit's.
    SimulatedClock clock(5000);
    clock.install();
    sceneClock = 29.99f;
    lastTick = 5000 - 10;
    saver->frame();
    EXPECT_TRUE(finalShotPending) << "the interlude's frame";
    EXPECT_FALSE(interludePending);
    clock.advance(50);   // 1.5 frames of 30 Hz: the clock moves by 0.015
    saver->frame();
    ASSERT_GE(sceneClock, 30.0f);
    EXPECT_FALSE(finalShotPending);
    expectVector(cameraEye, Vector3D(0.0f, 0.0f, -12.0f), 0.0f, "eye");
    expectVector(cameraTarget, Vector3D(0.0f, 0.0f, 5.0f), 0.0f, "target");
    expectVector(cameraUp, Vector3D(0.5f, 1.0f, 0.0f), 0.0f, "up");
    expectVector(cameraEyeVelocity, Vector3D(), 0.0f, "eye velocity");
    expectVector(cameraTargetVelocity, Vector3D(), 0.0f, "target velocity");
    // The sun is put at (10, 1, 10) and then takes this frame's turn.
    const Vector3D sun = Vector3D(10.0f, 1.0f, 10.0f).rotate(Vector3D(0.0f, 0.0001f, 0.0f));
    expectVector(sunPosition, sun, 0.0f, "sun");
    // The frame was drawn with the final camera, everything after the earth 0.12 higher.
    expectMatrixNear(currentMatrix(GL_MODELVIEW_MATRIX),
                     lookAtMatrix(Vector3D(0, 0, -12), Vector3D(0, 0, 5), Vector3D(0.5f, 1, 0), 0.12f), 1e-5f,
                     "modelview after the frame");

    clock.advance(5000);
    saver->frame();
    expectVector(cameraEye, Vector3D(0.0f, 0.0f, -12.0f), 0.0f, "the still holds");
    expectVector(sunPosition, sun.rotate(Vector3D(0.0f, 0.0001f, 0.0f)), 0.0f, "one more turn, whatever the step");
}

TEST_F(SequenceTest, SunTurnAndBreakUpAdvancePerDrawnFrameNotPerStep)
{
    const Vector3D turn(0.0f, 0.0001f, 0.0f);
    drawOrbitSequence(12.0f, 1.0f);
    expectVector(sunPosition, Vector3D(0.0f, 1.5f, 10.0f), 0.0f, "no turn at 12");
    drawOrbitSequence(12.5f, 1.0f);
    const Vector3D once = Vector3D(0.0f, 1.5f, 10.0f).rotate(turn);
    expectVector(sunPosition, once, 0.0f, "one turn");
    EXPECT_LT(sunPosition.x, 0.0f) << "from +z towards -x";
    const Vector3D target = cameraTarget;
    drawOrbitSequence(12.6f, 100.0f);   // a stall
    expectVector(sunPosition, once.rotate(turn), 0.0f, "one turn for a large step too");
    expectVector(cameraTarget, target + cameraTargetVelocity * 100.0f, 1e-5f, "the camera moves by the whole step");

    // Break-up per frame: (t − 22) × 0.01, at most 0.01, never below 0 in total.
    const struct { float t; float before, after; } cases[] = {
        {15.0f, 0.0f, 0.0f}, {22.0f, 0.0f, 0.0f}, {22.5f, 0.0f, 0.005f}, {23.5f, 0.005f, 0.015f},
        {24.9f, 0.5f, 0.51f}, {31.0f, 2.0f, 2.01f}, {21.0f, 0.004f, 0.0f},
    };
    for (const auto& c : cases) {
        breakUp = c.before;
        drawOrbitSequence(c.t, 50.0f);
        EXPECT_NEAR(breakUp, c.after, 1e-6f) << "clock " << c.t << " from " << c.before;
    }
}

TEST_F(SequenceTest, StationGroupsMoveApartAndTheModelviewIsRestored)
{
    glDisable(GL_CULL_FACE);
    const float h = 4.0f;
    for (float b : {0.0f, 0.5f, 3.0f}) {
        boxProjection(h);
        const Matrix before = currentMatrix(GL_MODELVIEW_MATRIX);
        const auto polygons = capturePolygons([b] { drawStation(b); });
        expectMatrixNear(currentMatrix(GL_MODELVIEW_MATRIX), before, 0.0f, "modelview after drawStation");
        ASSERT_EQ(polygons.size(), static_cast<size_t>(kStationTriangleCount)) << "one polygon per triangle, b " << b;

        // The first corner of each group's first triangle, turned about z, y, then x, scaled, and
        // shifted along z: group 0 never moves.
        int first = 0;
        for (int g = 0; g < kStationGroupCount; ++g) {
            const float* v = stationVertices[stationTriangles[first][0]];
            double p[3] = {v[0], v[1], v[2]};
            if (g > 0) {
                auto turn = [&p](double degrees, int a, int c) {
                    const double r = degrees * M_PI / 180.0, ca = std::cos(r), sa = std::sin(r);
                    const double x = p[a], y = p[c];
                    p[a] = ca * x - sa * y;
                    p[c] = sa * x + ca * y;
                };
                turn(130.0 * b, 0, 1);   // about z
                turn(110.0 * b, 2, 0);   // about y
                turn(70.0 * b, 1, 2);    // about x
                for (double& c : p) c *= 1.0 - b / 3.0;
                p[2] += 0.5 * (g - 6) * b;
            }
            const FeedbackVertex& fv = polygons[first][0];
            EXPECT_NEAR(sceneX(fv.x, h), p[0], 1e-3) << "group " << g << " at b " << b;
            EXPECT_NEAR(sceneX(fv.y, h), p[1], 1e-3) << "group " << g << " at b " << b;
            if (b == 0.0f) {
                EXPECT_NEAR(fv.s, 5.0f * v[0], 1e-4f) << "unit 0 projects along y: (5x, 5z)";
                EXPECT_NEAR(fv.t, 5.0f * v[2], 1e-4f);
            }
            first += stationGroups[g].triangleCount;
        }
    }
    // The last group's material is what the GL holds after the call, with shininess 20.
    const StationMaterial& last = stationMaterials[stationGroups[kStationGroupCount - 1].material];
    GLfloat diffuse[4], shininess = 0;
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    glGetMaterialfv(GL_BACK, GL_SHININESS, &shininess);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(diffuse[i], last.diffuse[i]);
    EXPECT_EQ(shininess, 20.0f);
}

TEST_F(SequenceTest, RimArcsAndTheEarthPassTextureMatrices)
{
    // The rim alone: an empty list stands in for the patch for this draw.
    const GLuint empty = glGenLists(1);
    glNewList(empty, GL_COMPILE);
    glEndList();
    earthPatchList = empty;
    const float h = 60.0f;
    boxProjection(h);
    glDisable(GL_CULL_FACE);
    const Vector3D u(1, 0, 0), v(0, -1, 0);   // the orbit's axes for the camera at (0, 0, −10)
    const auto polygons = capturePolygons([&] { drawEarthAndAtmosphere(u, v); });
    setRegisterCombinersEnabled(false);
    earthPatchList = 1;
    glDeleteLists(empty, 1);
    // Two quad strips of 61 pairs: 60 quads each.
    EXPECT_EQ(triangleCount(polygons), 2u * 60u * 2u);
    float minX = 1e9f, maxX = -1e9f, maxY = -1e9f;
    for (const FeedbackPolygon& p : polygons)
        for (const FeedbackVertex& fv : p) {
            minX = std::min(minX, sceneX(fv.x, h));
            maxX = std::max(maxX, sceneX(fv.x, h));
            maxY = std::max(maxY, sceneX(fv.y, h));
        }
    // The arcs run from (−49.9, −46.5) over the top of the outline (the outer edge at 0.4) to
    // (49.9, −46.5) at radius 50.4.
    EXPECT_NEAR(minX, -50.4f * std::sin(1.5f), 0.02f);
    EXPECT_NEAR(maxX, 50.4f * std::sin(1.4999994f), 0.02f);
    EXPECT_NEAR(maxY, 0.4f, 0.02f);

    // The earth pass's texture matrix on both units: (p, q) → (−5(q + 0.34), −5(p + 0.2)).
    scenePerspective();
    glLoadIdentity();
    drawEarthAndAtmosphere(u, v);
    EXPECT_TRUE(registerCombinersEnabled());
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    for (GLenum unit : {GL_TEXTURE0_ARB, GL_TEXTURE1_ARB}) {
        const auto at = throughMatrix(textureMatrixOf(unit), 0.3f, 0.7f);
        EXPECT_NEAR(at[0], -5.0f * (0.7f + 0.34f), 1e-5f) << "unit " << unit - GL_TEXTURE0_ARB;
        EXPECT_NEAR(at[1], -5.0f * (0.3f + 0.2f), 1e-5f) << "unit " << unit - GL_TEXTURE0_ARB;
    }

    // The cloud layers leave the modelview 0.12 higher, unit 0's texture matrix the identity and
    // unit 1's holding layer 3's scale of 2 and drifting offset.
    const Matrix modelview = currentMatrix(GL_MODELVIEW_MATRIX);
    const float t = 10.0f;
    drawCloudLayers(t);
    glPushMatrix();
    glLoadMatrixf(modelview.data());
    glTranslatef(0.0f, 0.12f, 0.0f);
    const Matrix raised = currentMatrix(GL_MODELVIEW_MATRIX);
    glPopMatrix();
    expectMatrixNear(currentMatrix(GL_MODELVIEW_MATRIX), raised, 1e-5f, "modelview after the clouds");
    EXPECT_FALSE(registerCombinersEnabled());
    const Matrix identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    expectMatrixNear(textureMatrixOf(GL_TEXTURE0_ARB), identity, 0.0f, "unit 0's texture matrix is the identity");
    const double x3 = std::cos(456.0 * 3) + 0.001 * t * std::cos(12.0);
    const double y3 = std::sin(456.0 * 3) + 0.001 * t * std::sin(12.0) + 0.01 * t;
    const auto origin = throughMatrix(textureMatrixOf(GL_TEXTURE1_ARB), 0.0f, 0.0f);
    EXPECT_NEAR(origin[0], 2.0 * x3, 1e-5);
    EXPECT_NEAR(origin[1], 2.0 * y3, 1e-5);
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &active);
    EXPECT_EQ(active, GL_TEXTURE0_ARB);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D)) << "the cloud texture stays bound on unit 0";
    GLint src = 0, dst = 0;
    glGetIntegerv(GL_BLEND_SRC, &src);
    glGetIntegerv(GL_BLEND_DST, &dst);
    EXPECT_EQ(src, GL_SRC_ALPHA);
    EXPECT_EQ(dst, GL_ONE);
}

TEST_F(SequenceTest, FlareStrengthAndFacingAtTheFinalShot)
{
    const Vector3D eye(0, 0, -12), target(0, 0, 5), sun(10, 1, 10);
    const FlareFrame f = orbitFlareFrame(eye, target, sun, Vector3D(1, 0, 0), Vector3D(0, -1, 0));
    EXPECT_NEAR(f.facing, 0.548f, 0.001f);
    EXPECT_EQ(f.strength, 1.0f) << "about 1.35, limited to 1";
    EXPECT_NEAR(flareStrength(eye, sun, 0.1f), 0.247f, 0.001f) << "the limb factor is about 2.47";

    const struct { Vector3D eye, sun; float facing, expected; const char* what; } cases[] = {
        {{0, 0, -12}, {0, 100, 0}, 1.0f, 0.0f, "camera in line with the earth: off"},
        {eye, sun, -0.5f, 0.0f, "facing away: not below 0"},
        {eye, sun, NAN, 0.0f, "not a number: 0"},
    };
    for (const auto& c : cases) EXPECT_EQ(flareStrength(c.eye, c.sun, c.facing), c.expected) << c.what;
}

TEST_F(SequenceTest, FlareElementsAsDrawn)
{
    // The interlude's variant (no limb test), drawn through a box projection: each element is one
    // quad centred on the flare line, coloured by its row, with the table's alpha (the ring's
    // times facing). The second pass moves only the ring, 15 further along the line.
    const Vector3D eye(0, 0, -10), target(1, 0, 0), sun(3, 2, 5);
    const Vector3D u(1, 0, 0), v(0, -1, 0);
    const FlareFrame f = interludeFlareFrame(eye, target, sun, u, v);
    ASSERT_GT(f.facing, 0.0f);
    const float h = 200.0f;
    boxProjection(h);
    glDisable(GL_CULL_FACE);
    const auto glow = capturePolygons([&] { drawSunGlow(f, sun); });
    const auto ring = capturePolygons([&] { drawFlareRing(f, sun); });

    const float alpha[10] = {0.2f, 0.5f, 0.2f, 0.7f, 1, 1, 1, 1, 1, 1};
    const float offset[10] = {0, 0, 0, 0, 15, 17, 32, 37, 45, 49};
    const float halfSize[10] = {5, 18, 2, 5, 3, 2, 3, 2, 1, 1.5f};
    // Polygons come two triangles a quad, in drawing order: pass 0 then pass 1.
    auto check = [&](const std::vector<FeedbackPolygon>& drawn, int firstK, int lastK) {
        const int perPass = lastK - firstK + 1;
        ASSERT_EQ(drawn.size(), static_cast<size_t>(2 * perPass * 2));
        for (int pass = 0; pass < 2; ++pass)
            for (int k = firstK; k <= lastK; ++k) {
                const size_t i = static_cast<size_t>(2 * ((k - firstK) + pass * perPass));
                float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
                for (size_t j = i; j < i + 2; ++j)
                    for (const FeedbackVertex& fv : drawn[j]) {
                        minX = std::min(minX, sceneX(fv.x, h));
                        maxX = std::max(maxX, sceneX(fv.x, h));
                        minY = std::min(minY, sceneX(fv.y, h));
                        maxY = std::max(maxY, sceneX(fv.y, h));
                    }
                const float s = offset[k] > 0 ? offset[k] + 15.0f * pass : 0.0f;
                const Vector3D centre = sun + f.lineStep * s;
                EXPECT_NEAR((minX + maxX) / 2, centre.x, 1e-3f) << "element " << k << " pass " << pass;
                EXPECT_NEAR((minY + maxY) / 2, centre.y, 1e-3f) << "element " << k << " pass " << pass;
                EXPECT_NEAR(maxX - minX, 2 * halfSize[k], 1e-3f) << "element " << k;
                const FeedbackVertex& c = drawn[i][0];
                EXPECT_NEAR(c.r, 0.5 + 0.5 * std::sin(2.0 * k + 2), 1e-5) << "element " << k;
                EXPECT_NEAR(c.g, 0.5 + 0.5 * std::sin(2.0 * k + 1), 1e-5) << "element " << k;
                EXPECT_NEAR(c.b, 0.5 + 0.5 * std::sin(2.0 * k), 1e-5) << "element " << k;
                EXPECT_NEAR(c.a, k < 4 ? alpha[k] : f.facing * alpha[k], 1e-5f) << "element " << k;
            }
    };
    check(glow, 0, 3);
    check(ring, 4, 9);

    // The orbit's variant scales both halves by K.
    const FlareFrame o = orbitFlareFrame(Vector3D(0, 0, -12), Vector3D(0, 0, 5), Vector3D(10, 1, 10), u, v);
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_FLOAT_EQ(flareElement(o, sun, 1, pass).alpha, o.strength * 0.5f);
        EXPECT_FLOAT_EQ(flareElement(o, sun, 6, pass).alpha, o.facing * o.strength * 1.0f);
    }
}

TEST_F(SequenceTest, FlareRingWithTheSunOutOfViewDrawsNothing)
{
    // The sun 90° off the view axis: facing is −4, the ring's alpha negative everywhere.
    const Vector3D eye(0, 0, -10), target(0, 0, 0), sun(20, 0, -10);
    const Vector3D u(1, 0, 0), v(0, -1, 0);
    const FlareFrame f = interludeFlareFrame(eye, target, sun, u, v);
    ASSERT_LT(f.facing, 0.0f);
    boxProjection(60.0f);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    EXPECT_TRUE(capturePolygons([&] { drawFlareRing(f, sun); }).empty());
    expectSkippingChangesNothing([&] { drawFlareRing(f, sun); }, "ring out of view");
    expectSkippingChangesNothing([&] { drawSunGlow(orbitFlareFrame(eye, target, sun, u, v), sun); },
                                 "orbit glow with K = 0");

    // Near the edge of the ring's cone (facing just above 0) the faint ring is drawn in full.
    const Vector3D edge = eye + Vector3D(0.5864f, 0.0f, 0.81f) * 20.0f;
    const FlareFrame faint = interludeFlareFrame(eye, target, edge, u, v);
    ASSERT_GT(faint.facing, 0.0f);
    ASSERT_LT(faint.facing, 0.1f);
    scenePerspective();
    glLoadIdentity();
    gluLookAt(eye.x, eye.y, eye.z, target.x, target.y, target.z, 0, 1, 0);
    expectSkippingChangesNothing([&] { drawFlareRing(faint, edge); }, "faint ring");
}

TEST_F(SequenceTest, FireGeometryAndWhatIsSkipped)
{
    EXPECT_EQ(flameGridShape(0.2f).strips, 11);
    EXPECT_EQ(flameGridShape(0.2f).pairs, 11);
    EXPECT_EQ(flameGridShape(0.1f).strips, 20);
    EXPECT_EQ(flameGridShape(0.1f).pairs, 20);

    stationPosition = Vector3D(0, 0, 0);
    axisU = Vector3D(1, 0, 0);
    axisV = Vector3D(0, -1, 0);
    boxProjection(40.0f);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);

    // Everything sent: 28 puffs and 7 cones of 11 strips × 10 quads; 12 puffs and 15 trails of
    // 20 strips × 19 quads.
    skipInvisibleDraws = false;
    EXPECT_EQ(triangleCount(capturePolygons([] { drawReentryFire(20.0f); })), 2u * (28 + 7 * 11 * 10));
    EXPECT_EQ(triangleCount(capturePolygons([] { drawDebrisFire(1.0f); })), 2u * (12 + 15 * 20 * 19));
    skipInvisibleDraws = true;
    EXPECT_TRUE(capturePolygons([] { drawReentryFire(17.0f); }).empty()) << "before clock 18 the fire adds nothing";
    EXPECT_LT(triangleCount(capturePolygons([] { drawReentryFire(19.0f); })), 2u * (28 + 7 * 11 * 10))
        << "the cones' invisible ends are not sent";

    // Every flame-grid cell that is sent has a corner of alpha above 0, wherever it lies in its
    // strip; sent whole, the grids have cells with none. The feedback gives each cell as its two
    // triangles, one after the other, after the puffs' (the puffs' alpha is fire at all corners).
    const auto darkCells = [](const std::vector<FeedbackPolygon>& polygons, size_t puffs) {
        int dark = 0;
        for (size_t i = 2 * puffs; i + 1 < polygons.size(); i += 2) {
            float lit = 0.0f;
            for (size_t j = i; j < i + 2; ++j)
                for (const FeedbackVertex& v : polygons[j]) lit = std::max(lit, v.a);
            dark += !(lit > 0.0f);
        }
        return dark;
    };
    for (int skip = 0; skip < 2; ++skip) {
        skipInvisibleDraws = skip == 1;
        const int orbit = darkCells(capturePolygons([] { drawReentryFire(19.0f); }), 28);
        const int debris = darkCells(capturePolygons([] { drawDebrisFire(1.0f); }), 12);
        if (skip) {
            EXPECT_EQ(orbit, 0) << "orbit fire";
            EXPECT_EQ(debris, 0) << "debris fire";
        } else {
            EXPECT_GT(orbit, 0) << "orbit fire sent whole";
            EXPECT_GT(debris, 0) << "debris fire sent whole";
        }
    }
    skipInvisibleDraws = true;

    // Seen from the side, close up: the cones stream along −z across the window.
    for (float t : {17.0f, 18.5f, 20.0f, 23.0f}) {
        breakUp = t > 22 ? 0.3f : 0.0f;
        boxProjection(4.0f);
        glRotatef(90.0f, 0.0f, 1.0f, 0.0f);
        glTranslatef(0.0f, 0.0f, 2.5f);
        expectSkippingChangesNothing([t] { drawReentryFire(t); }, "re-entry fire");
    }
    boxProjection(8.0f);
    expectSkippingChangesNothing([] { drawDebrisFire(2.5f); }, "debris fire");
}

// The marks a frame makes for the recorder's fill measurement: each group once, in drawing
// order, and a hook that runs occlusion queries between them changes no pixel. (Before the
// descent, two identical frames can differ by a pixel or two of the station in this fixture, so
// the orbit is taken from clock 20 on.)
std::vector<DrawGroup> marksSeen;
GLuint markQuery = 0;
PFNGLBEGINQUERYPROC beginQuery = nullptr;
PFNGLENDQUERYPROC endQuery = nullptr;
void recordMark(DrawGroup group) { marksSeen.push_back(group); }
void queryMark(DrawGroup group)
{
    if (!marksSeen.empty()) endQuery(GL_SAMPLES_PASSED);
    marksSeen.push_back(group);
    beginQuery(GL_SAMPLES_PASSED, markQuery);
}

TEST_F(SequenceTest, DrawGroupMarksComeInDrawingOrderAndChangeNoPixel)
{
    using G = DrawGroup;
    const std::vector<G> orbit = {G::earth, G::clouds, G::sunGlow, G::station, G::fire, G::flareRing, G::caption};
    const std::vector<G> still = {G::earth, G::clouds, G::sunGlow, G::flareRing, G::caption};
    const std::vector<G> interlude = {G::sky, G::cloudDome, G::sunGlow, G::flareRing, G::debrisFire, G::caption};
    const struct {
        float clock;
        const std::vector<G>* marks;
    } cases[] = {{20.0f, &orbit}, {24.5f, &orbit}, {26.0f, &interlude}, {30.5f, &still}};
    const auto genQueries = reinterpret_cast<PFNGLGENQUERIESPROC>(GLContext::procAddress("glGenQueries"));
    const auto deleteQueries = reinterpret_cast<PFNGLDELETEQUERIESPROC>(GLContext::procAddress("glDeleteQueries"));
    beginQuery = reinterpret_cast<PFNGLBEGINQUERYPROC>(GLContext::procAddress("glBeginQuery"));
    endQuery = reinterpret_cast<PFNGLENDQUERYPROC>(GLContext::procAddress("glEndQuery"));
    ASSERT_TRUE(genQueries && deleteQueries && beginQuery && endQuery);
    genQueries(1, &markQuery);
    for (const auto& c : cases) {
        std::vector<uint8_t> shown[2];
        const auto draw = [&] {
            resetShow();
            scenePerspective();
            if (c.clock >= 25.0f && c.clock < 30.0f) drawGroundInterlude(c.clock - 25.0f, 1.0f);
            else drawOrbitSequence(c.clock, 1.0f);
        };
        for (int hooked = 0; hooked < 2; ++hooked) {
            draw();   // both measured frames start from the state a frame leaves
            marksSeen.clear();
            drawGroupStarts = hooked ? queryMark : recordMark;
            draw();
            if (hooked) endQuery(GL_SAMPLES_PASSED);
            drawGroupStarts = nullptr;
            shown[hooked] = picture();
            EXPECT_EQ(marksSeen, *c.marks) << "clock " << c.clock;
        }
        EXPECT_TRUE(shown[0] == shown[1]) << "clock " << c.clock << ": the queries changed the picture";
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "clock " << c.clock;
    }
    deleteQueries(1, &markQuery);
}

// Textures with clear parts, as the real ones have, in place of the fixture's white squares; put
// back afterwards. Lens sprites are black but for a soft disc off their centre (each elsewhere,
// so their lit boxes differ); the two cloud pictures have clear patches between soft-edged blobs.
// All take alpha from red, as the scene's do.
class TexturesWithClearParts {
public:
    TexturesWithClearParts()
    {
        for (int i = 0; i < kLensTextures; ++i) {
            const float cx = 58.0f + 3.0f * i, cy = 70.0f - 2.0f * i, radius = 16.0f + i;
            replace(*lensTextures[i], 128, [&](int x, int y) {
                const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
                return d >= radius ? 0.0f : 1.0f - d / radius;
            });
        }
        for (Texture* t : {cloudLayerTexture, cloudTexture})
            replace(*t, 64, [](int x, int y) {
                return std::max(0.0f, std::sin(0.3f * static_cast<float>(x)) * std::cos(0.25f * static_cast<float>(y)));
            });
        findLitSprites();
    }
    ~TexturesWithClearParts()
    {
        for (Saved& s : saved_) {
            s.texture->pixels = s.pixels;
            s.texture->width = s.width;
            s.texture->height = s.height;
            s.texture->update();
        }
        findLitSprites();
    }

private:
    void replace(Texture& t, int n, const std::function<float(int, int)>& level)
    {
        saved_.push_back({&t, t.pixels, t.width, t.height});
        t.width = t.height = n;
        t.pixels.assign(static_cast<size_t>(n) * n * 4, 0);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const auto v = static_cast<uint8_t>(255.0f * level(x, y));
                uint8_t* p = &t.pixels[(y * n + x) * 4];
                p[0] = p[3] = v;   // alpha from red
                p[1] = static_cast<uint8_t>(v / 2);
                p[2] = static_cast<uint8_t>(v / 3);
            }
        t.update();
    }
    struct Saved {
        Texture* texture;
        std::vector<uint8_t> pixels;
        uint32_t width, height;
    };
    std::vector<Saved> saved_;
};

// Samples passed per draw group of one frame, through the recorder's hook: one query per group.
struct GroupSamples {
    static constexpr int kQueries = 16;
    GLuint queries[kQueries] = {};
    DrawGroup groups[kQueries] = {};
    int used = 0;
    PFNGLBEGINQUERYPROC begin = nullptr;
    PFNGLENDQUERYPROC end = nullptr;
    PFNGLGETQUERYOBJECTUIVPROC result = nullptr;
    PFNGLDELETEQUERIESPROC remove = nullptr;
    static GroupSamples* running;

    GroupSamples()
    {
        const auto gen = reinterpret_cast<PFNGLGENQUERIESPROC>(GLContext::procAddress("glGenQueries"));
        begin = reinterpret_cast<PFNGLBEGINQUERYPROC>(GLContext::procAddress("glBeginQuery"));
        end = reinterpret_cast<PFNGLENDQUERYPROC>(GLContext::procAddress("glEndQuery"));
        result = reinterpret_cast<PFNGLGETQUERYOBJECTUIVPROC>(GLContext::procAddress("glGetQueryObjectuiv"));
        remove = reinterpret_cast<PFNGLDELETEQUERIESPROC>(GLContext::procAddress("glDeleteQueries"));
        gen(kQueries, queries);
    }
    ~GroupSamples() { remove(kQueries, queries); }
    // The pixels the station changed in any frame counted: the station is not the same to the
    // pixel from frame to frame in this fixture, so comparisons leave them out.
    std::vector<bool> station = std::vector<bool>(64 * 64, false);
    std::vector<uint8_t> beforeStation;
    static void mark(DrawGroup group)
    {
        GroupSamples& s = *running;
        if (s.used > 0) s.end(GL_SAMPLES_PASSED);
        if (s.used > 0 && s.groups[s.used - 1] == DrawGroup::station) {
            std::vector<uint8_t> after(64 * 64 * 4);
            glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, after.data());
            for (size_t i = 0; i < s.station.size(); ++i)
                if (!std::equal(&after[4 * i], &after[4 * i] + 3, &s.beforeStation[4 * i])) s.station[i] = true;
        }
        if (group == DrawGroup::station) {
            s.beforeStation.resize(64 * 64 * 4);
            glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, s.beforeStation.data());
        }
        s.groups[s.used] = group;
        s.begin(GL_SAMPLES_PASSED, s.queries[s.used++]);
    }
    // The samples each group of the frame passed, by group.
    std::map<DrawGroup, GLuint> count(const std::function<void()>& frame)
    {
        used = 0;
        running = this;
        drawGroupStarts = mark;
        frame();
        drawGroupStarts = nullptr;
        if (used > 0) end(GL_SAMPLES_PASSED);
        std::map<DrawGroup, GLuint> samples;
        for (int i = 0; i < used; ++i) {
            GLuint n = 0;
            result(queries[i], GL_QUERY_RESULT, &n);
            samples[groups[i]] += n;
        }
        return samples;
    }
};
GroupSamples* GroupSamples::running = nullptr;

// A frame of the show at `clock` as the timeline gets there: the camera and the look-at point on
// their path, the descent done after 16, the station broken up after 22 (the interlude and the
// final shot set their own). Drawn after a frame that sets up the state a frame leaves, with no
// motion between the two.
void drawShowAt(float clock)
{
    const bool skip = skipInvisibleDraws;   // the reset sets it
    resetShow();
    skipInvisibleDraws = skip;
    const float c = clock;
    if (c <= 16.0f) {
        cameraTarget = Vector3D(3.0f - 0.2f * c, 3.0f - 0.2f * c, -20.0f + c);
    } else if (c < 25.0f) {
        descentPending = 0;
        cameraEye = Vector3D(0.0f, 0.1f * (c - 16.0f), -10.0f + (c - 16.0f));
        cameraTarget = Vector3D(-0.2f - 0.2f * (c - 16.0f), -2.2f - (c - 16.0f), -4.0f + (c - 16.0f));
        breakUp = c > 22.0f ? 0.3f * (c - 22.0f) : 0.0f;
    }
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(50.0, 1.0, 0.1, 100.0);
    glMatrixMode(GL_MODELVIEW);
    for (int i = 0; i < 2; ++i) {
        if (c >= 25.0f && c < 30.0f) drawGroundInterlude(c - 25.0f, 0.0f);
        else drawOrbitSequence(c, 0.0f);
    }
}

// Whole frames of every phase, with every trim and without: the same pixels, and the trimmed
// groups pass fewer samples (the fragments of alpha 0 are rejected). The station's pixels are
// left out of the comparison: they are not the same from frame to frame in this fixture.
TEST_F(SequenceTest, TrimmedDrawsLeaveEveryPhaseTheSamePictureWithFewerFragments)
{
    TexturesWithClearParts textures;
    GroupSamples samples;
    using G = DrawGroup;
    const struct {
        float clock;
        std::vector<G> fewer;   // the groups that must pass fewer samples trimmed
    } cases[] = {
        {14.0f, {G::clouds, G::sunGlow}},      {20.0f, {G::clouds, G::fire}},
        {24.5f, {G::clouds, G::fire}},         {26.0f, {G::cloudDome, G::sunGlow, G::debrisFire}},
        {27.5f, {G::cloudDome, G::debrisFire}}, {30.5f, {G::clouds, G::sunGlow, G::flareRing}},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> shown[2];
        std::map<G, GLuint> drawn[2];
        samples.station.assign(kSize * kSize, false);
        for (int trim = 0; trim < 2; ++trim) {
            skipInvisibleDraws = trim == 1;
            drawn[trim] = samples.count([&] { drawShowAt(c.clock); });
            shown[trim] = picture();
        }
        skipInvisibleDraws = true;
        size_t station = 0, differing = 0;
        for (size_t i = 0; i < samples.station.size(); ++i) {
            station += samples.station[i];
            differing += !samples.station[i] && !std::equal(&shown[0][4 * i], &shown[0][4 * i] + 3, &shown[1][4 * i]);
        }
        EXPECT_LT(station, kSize * kSize / 20u) << "clock " << c.clock << ": most of the picture is compared";
        EXPECT_EQ(differing, 0u) << "clock " << c.clock << ": the trims changed the picture";
        for (G g : c.fewer)
            EXPECT_LT(drawn[1][g], drawn[0][g]) << "clock " << c.clock << ", " << drawGroupName(g);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "clock " << c.clock;
    }
}

// The trims put back the state they touch: the alpha test is off at every group's start and after
// the frame (as it was), with the function and reference it had.
int groupsStartedWithATestOn = 0;
void checkTestsOff(DrawGroup)
{
    groupsStartedWithATestOn += glIsEnabled(GL_ALPHA_TEST);
}

TEST_F(SequenceTest, TrimsPutBackTheAlphaTest)
{
    TexturesWithClearParts textures;
    glAlphaFunc(GL_LEQUAL, 0.25f);
    for (float clock : {14.0f, 20.0f, 26.0f, 30.5f}) {
        groupsStartedWithATestOn = 0;
        drawGroupStarts = checkTestsOff;   // and between the groups
        drawShowAt(clock);
        drawGroupStarts = nullptr;
        EXPECT_EQ(groupsStartedWithATestOn, 0) << "clock " << clock;
        GLint func = 0;
        GLfloat ref = 0;
        glGetIntegerv(GL_ALPHA_TEST_FUNC, &func);
        glGetFloatv(GL_ALPHA_TEST_REF, &ref);
        EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST)) << "clock " << clock;
        EXPECT_EQ(func, GL_LEQUAL) << "clock " << clock;
        EXPECT_EQ(ref, 0.25f) << "clock " << clock;
    }
    glAlphaFunc(GL_ALWAYS, 0.0f);
}

// Lens sprites black but for a soft disc off their centre, as the real ones are black towards
// their borders; each sprite's disc sits elsewhere, so the crops differ. Put back afterwards.
class BorderedSprites {
public:
    BorderedSprites()
    {
        constexpr int n = 128;
        for (int i = 0; i < kLensTextures; ++i) {
            Texture& t = *lensTextures[i];
            saved_[i] = {t.pixels, t.width, t.height};
            t.width = t.height = n;
            t.pixels.assign(n * n * 4, 0);
            const float cx = 58.0f + 3.0f * i, cy = 70.0f - 2.0f * i, radius = 16.0f + i;
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x) {
                    const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
                    if (d >= radius) continue;
                    const auto v = static_cast<uint8_t>(255.0f * (1.0f - d / radius));
                    uint8_t* p = &t.pixels[(y * n + x) * 4];
                    p[0] = p[3] = v;   // alpha from red
                    p[1] = static_cast<uint8_t>(v / 2);
                    p[2] = static_cast<uint8_t>(v / 3);
                }
            t.update();
        }
        findLitSprites();
    }
    ~BorderedSprites()
    {
        for (int i = 0; i < kLensTextures; ++i) {
            Texture& t = *lensTextures[i];
            t.pixels = saved_[i].pixels;
            t.width = saved_[i].width;
            t.height = saved_[i].height;
            t.update();
        }
        findLitSprites();
    }

private:
    struct Saved {
        std::vector<uint8_t> pixels;
        uint32_t width, height;
    } saved_[kLensTextures];
};

// Cropping is off in the show (it is not exact to the last bit); when on, the quads are cropped
// and no lit texel is lost: in this small window the pictures are even the same.
TEST_F(SequenceTest, SpriteQuadsCroppedToTheirLitTexelsLoseNoLitTexel)
{
    BorderedSprites sprites;
    struct CroppingOn {
        CroppingOn() { cropSpriteQuads = true; }
        ~CroppingOn() { cropSpriteQuads = false; }
    } on;
    for (int i = 0; i < kLensTextures; ++i) ASSERT_TRUE(lensLitTexels[i].lit) << "sprite " << i;

    // The glow far ahead, unclipped: the halo's quad (the largest) is cropped, its texture
    // coordinates inside the sprite; sent whole, it spans the sprite.
    const Vector3D eye(0, 0, -10), target(0, 0, 0), sun(0, 0, 60);
    const FlareFrame ahead = interludeFlareFrame(eye, target, sun, Vector3D(1, 0, 0), Vector3D(0, -1, 0));
    scenePerspective();
    glLoadIdentity();
    gluLookAt(eye.x, eye.y, eye.z, target.x, target.y, target.z, 0, 1, 0);
    const auto halo = [&] {
        FeedbackPolygon largest;
        float largestArea = 0.0f;
        for (const FeedbackPolygon& p : capturePolygons([&] { drawSunGlow(ahead, sun); })) {
            float area = 0.0f;
            for (size_t i = 0; i < p.size(); ++i) {
                const FeedbackVertex &a = p[i], &b = p[(i + 1) % p.size()];
                area += a.x * b.y - b.x * a.y;
            }
            if (std::fabs(area) > largestArea) largestArea = std::fabs(area), largest = p;
        }
        return largest;
    };
    const FeedbackPolygon cropped = halo();
    ASSERT_EQ(cropped.size(), 3u);   // half of the quad
    for (const FeedbackVertex& v : cropped) {
        EXPECT_GT(v.s, 0.0f);
        EXPECT_LT(v.s, 1.0f);
        EXPECT_GT(v.t, 0.0f);
        EXPECT_LT(v.t, 1.0f);
    }
    skipInvisibleDraws = false;
    const FeedbackPolygon whole = halo();
    skipInvisibleDraws = true;
    ASSERT_EQ(whole.size(), 3u);
    for (const FeedbackVertex& v : whole) {
        EXPECT_TRUE(v.s == 0.0f || v.s == 1.0f) << v.s;
        EXPECT_TRUE(v.t == 0.0f || v.t == 1.0f) << v.t;
    }
    expectSkippingChangesNothing([&] { drawSunGlow(ahead, sun); }, "glow far ahead");

    // Whole frames of every phase with sprites, cropped and not: the same pixels. In the orbit the
    // station's pixels are not the same from frame to frame in this fixture (see the marks' test),
    // so there the flare and the fire are drawn on their own, after the frame that sets them up.
    for (float clock : {26.0f, 27.5f, 29.5f, 30.5f, 40.0f}) {
        std::vector<uint8_t> shown[2];
        for (int crop = 0; crop < 2; ++crop) {
            for (int i = 0; i < 2; ++i) {   // the measured frame starts from the state a frame leaves
                resetShow();
                skipInvisibleDraws = crop == 1;
                scenePerspective();
                if (clock >= 25.0f && clock < 30.0f) drawGroundInterlude(clock - 25.0f, 1.0f);
                else drawOrbitSequence(clock, 1.0f);
            }
            shown[crop] = picture();
        }
        skipInvisibleDraws = true;
        EXPECT_TRUE(shown[0] == shown[1]) << "clock " << clock << ": cropping the sprites changed the picture";
    }
    for (float clock : {19.0f, 20.0f, 22.0f, 24.5f}) {
        resetShow();
        drawOrbitSequence(clock, 1.0f);
        glLoadIdentity();
        gluLookAt(cameraEye.x, cameraEye.y, cameraEye.z, cameraTarget.x, cameraTarget.y, cameraTarget.z, cameraUp.x,
                  cameraUp.y, cameraUp.z);
        glDisable(GL_DEPTH_TEST);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        activeTextureARB(GL_TEXTURE1_ARB);
        glDisable(GL_TEXTURE_2D);
        activeTextureARB(GL_TEXTURE0_ARB);
        expectSkippingChangesNothing([clock] { drawReentryFire(clock); }, "re-entry fire in the frame's view");
    }
    for (float clock : {12.5f, 14.0f, 16.0f}) {
        resetShow();
        drawOrbitSequence(clock, 1.0f);
        const FlareFrame f = orbitFlareFrame(cameraEye, cameraTarget, sunPosition, axisU, axisV);
        const Vector3D sun = sunPosition;
        glDisable(GL_DEPTH_TEST);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        activeTextureARB(GL_TEXTURE1_ARB);
        glDisable(GL_TEXTURE_2D);
        activeTextureARB(GL_TEXTURE0_ARB);
        expectSkippingChangesNothing([&] { drawSunGlow(f, sun); drawFlareRing(f, sun); },
                                     clock == 14.0f ? "flare at 14" : "flare before the descent");
    }
}

TEST_F(SequenceTest, InterludeFirstFrameSetsTheCameraThenMovesTheTarget)
{
    sunPosition = Vector3D(0.0f, 1.5f, 10.0f).rotate(Vector3D(0.0f, 0.05f, 0.0f));
    const float sunZ = sunPosition.z;
    cameraEyeVelocity = Vector3D(0.0f, 0.001f, 0.01f);
    drawGroundInterlude(0.0f, 1.0f);
    EXPECT_FALSE(interludePending);
    expectVector(cameraEye, Vector3D(0.0f, 1.0f, -5.0f), 0.0f, "eye");
    expectVector(cameraEyeVelocity, Vector3D(), 0.0f, "eye velocity");
    expectVector(cameraTargetVelocity, Vector3D(), 0.0f, "target velocity");
    expectVector(sunPosition, Vector3D(8.0f, 4.5f, sunZ), 0.0f, "sun: x 8, y + 3, z kept");
    // Viewed at the origin, then moved to where the fragments are drawn.
    expectMatrixNear(currentMatrix(GL_MODELVIEW_MATRIX), lookAtMatrix({0, 1, -5}, {0, 0, 0}, {0, 1, 0}), 1e-6f,
                     "the first frame looks at the origin");
    expectVector(cameraTarget, Vector3D(-5.0f, 4.0f, 0.0f), 0.0f, "target after the frame");
    expectVector(stationPosition, Vector3D(-5.0f, 4.0f, 0.0f), 0.0f, "the fragments' centre");

    drawGroundInterlude(1.0f, 1.0f);
    expectMatrixNear(currentMatrix(GL_MODELVIEW_MATRIX), lookAtMatrix({0, 1, -5}, {-5, 4, 0}, {0, 1, 0}), 1e-6f,
                     "one frame behind the fragments");
    expectVector(cameraTarget, Vector3D(0.0f, 2.0f, 0.0f), 0.0f, "target at t = 1");
    expectVector(sunPosition, Vector3D(8.0f, 4.5f, sunZ), 0.0f, "the sun does not turn here");

    // The step plays no part: the same t after the same frame gives the same picture.
    std::vector<uint8_t> shown[2];
    for (int i = 0; i < 2; ++i) {
        cameraTarget = Vector3D(0.0f, 2.0f, 0.0f);
        drawGroundInterlude(2.0f, i == 0 ? 1.0f : 90.0f);
        shown[i] = picture();
    }
    EXPECT_TRUE(shown[0] == shown[1]) << "frameStep changed the interlude's picture";
}

}  // namespace
