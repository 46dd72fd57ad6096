// Presenting a frame once the run has been asked to end: xscreensaver sends SIGTERM and destroys
// its window at about the same time, so a frame finished after the signal is not presented.
#include "../glview/gl_fixture.h"
#include "../intro/window_probe.h"

#include <csignal>

namespace {

using PresentTest = GLFixture;

void drawFrame(float r, float g, float b)
{
    glClearColor(r, g, b, 1);
    glClear(GL_COLOR_BUFFER_BIT);
}

TEST_F(PresentTest, AFrameFinishedAfterSigtermIsNotPresentedAndTheQuitStillReachesTheLoop)
{
    WindowProbe probe(window->sdlWindow());
    ASSERT_TRUE(probe.ok());
    probe.fill(0x0000ff);

    drawFrame(1, 0, 0);
    context->swap();
    ASSERT_EQ(probe.pixel(kSize / 2, kSize / 2), 0xff0000u) << "a frame before any quit request was not presented";

    drawFrame(0, 1, 0);
    std::raise(SIGTERM);   // SDL's handler only notes it; the loop hears of it as a quit request
    context->swap();
    EXPECT_EQ(probe.pixel(kSize / 2, kSize / 2), 0xff0000u) << "the frame after SIGTERM was presented";

    EXPECT_FALSE(app.terminated());
    app.processMessages();
    EXPECT_TRUE(app.terminated()) << "the quit request did not reach the loop";
}

}  // namespace
