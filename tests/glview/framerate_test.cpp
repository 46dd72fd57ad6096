#include "gl_fixture.h"

#include "glview/framerate.h"

#include "platform/glcontext.h"

#include <GL/glext.h>

namespace {

TEST(FrameRate, TextIsRenewedOnceASecondWithRateAndLoad)
{
    FrameRateOverlay overlay;
    EXPECT_EQ(overlay.rateText(), "FPS: --");
    uint32_t now = 5000;
    overlay.count(now, 10.0);
    for (int i = 1; i <= 29; ++i) overlay.count(now + i * 1000 / 30, 10.0);
    EXPECT_EQ(overlay.rateText(), "FPS: --") << "under a second";
    overlay.count(now + 1000, 10.25);   // the 30th frame, a second later, a quarter second of CPU
    EXPECT_EQ(overlay.rateText(), "FPS: 30.0");
    EXPECT_EQ(overlay.loadText(), "Load: 25%");
    // Across the tick counter's wrap, and a slower second.
    now = 0xFFFFFF00u;
    FrameRateOverlay wrapped;
    wrapped.count(now, 0);
    for (int i = 1; i <= 10; ++i) wrapped.count(now + i * 200, 0.1 * i);
    EXPECT_EQ(wrapped.rateText(), "FPS: 5.0");
    EXPECT_EQ(wrapped.loadText(), "Load: 50%");
}

class FrameRateDraw : public GLFixture {};

// What the scene may leave behind at the end of a frame: textured, lit, blended, depth-tested,
// a translated model-view and a non-identity texture matrix, the second unit active.
TEST_F(FrameRateDraw, DrawsTextInTheCornerAndLeavesTheStateAsItWas)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    const unsigned char black[4] = {0, 0, 0, 0};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, black);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ZERO, GL_ONE);   // would keep every pixel as it was
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_NEVER);          // would reject every fragment
    glColorMask(GL_FALSE, GL_TRUE, GL_TRUE, GL_FALSE);
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(3, 4, 5);
    glMatrixMode(GL_TEXTURE);
    glScalef(2, 2, 2);
    using ActiveTexture = void(APIENTRY*)(GLenum);
    const auto activeTexture = reinterpret_cast<ActiveTexture>(GLContext::procAddress("glActiveTexture"));
    ASSERT_NE(activeTexture, nullptr);
    activeTexture(GL_TEXTURE1);
    glEnable(GL_TEXTURE_2D);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);

    FrameRateOverlay overlay;
    overlay.count(0, 0);
    overlay.count(1000, 0.5);
    overlay.draw(kSize, kSize);

    // White text on its black box at the bottom left, nothing elsewhere.
    int lit = 0, litOutside = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const Pixel p = readPixel(x, y);
            const bool on = p.r > 128 && p.g > 128 && p.b > 128;
            if (on && y < 45) ++lit;
            if (on && y >= 45) ++litOutside;
        }
    EXPECT_GT(lit, 20) << "the text is drawn whatever state the scene left";
    EXPECT_EQ(litOutside, 0);

    GLint unit = 0, matrixMode = 0, depthFunc = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    EXPECT_EQ(unit, GL_TEXTURE1);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D)) << "unit 1";
    activeTexture(GL_TEXTURE0);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D)) << "unit 0";
    for (GLenum cap : {GL_LIGHTING, GL_BLEND, GL_DEPTH_TEST}) EXPECT_TRUE(glIsEnabled(cap)) << cap;
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
    EXPECT_EQ(depthFunc, GL_NEVER);
    GLboolean mask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_EQ(mask[0], GL_FALSE);
    EXPECT_EQ(mask[1], GL_TRUE);
    glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
    EXPECT_EQ(matrixMode, GL_TEXTURE);
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    EXPECT_FLOAT_EQ(m[12], 3);
    EXPECT_FLOAT_EQ(m[14], 5);
    glGetFloatv(GL_TEXTURE_MATRIX, m);
    EXPECT_FLOAT_EQ(m[0], 2);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    glDeleteTextures(1, &texture);
}

}  // namespace
