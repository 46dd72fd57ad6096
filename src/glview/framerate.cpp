#include "glview/framerate.h"

#include "glview/statuslog.h"

#include "platform/glcontext.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {
constexpr int kMargin = 4;   // pixels between the text and the picture's edges
constexpr int kPad = 3;      // pixels of black box around the text
}  // namespace

void FrameRateOverlay::count(uint32_t nowMs, double cpuSeconds)
{
    if (!started_) {
        started_ = true;
        periodStart_ = nowMs;
        cpuStart_ = cpuSeconds;
        frames_ = 0;
        return;
    }
    ++frames_;
    const uint32_t elapsed = nowMs - periodStart_;
    if (elapsed < 1000) return;
    char text[64];
    std::snprintf(text, sizeof text, "FPS: %.1f", frames_ * 1000.0 / elapsed);
    rate_ = text;
    const double load = std::max(0.0, (cpuSeconds - cpuStart_) * 1000.0 / elapsed * 100.0);
    std::snprintf(text, sizeof text, "Load: %.0f%%", load);
    load_ = text;
    periodStart_ = nowMs;
    cpuStart_ = cpuSeconds;
    frames_ = 0;
    dirty_ = true;
}

void FrameRateOverlay::render()
{
    const int lines = load_.empty() ? 1 : 2;
    const int textWidth = std::max(StatusLog::textWidth(rate_), StatusLog::textWidth(load_));
    pictureWidth_ = textWidth + 2 * kPad;
    pictureHeight_ = lines * StatusLog::kLineHeight + 2 * kPad;
    // The log counts its lines from 1, so one spare line on top, cut off below.
    StatusLog log(pictureWidth_, pictureHeight_ + StatusLog::kLineHeight);
    log.write(kPad, rate_, kLogWhite, true);
    if (lines == 2) log.write(kPad, load_, kLogWhite, true);
    const std::vector<uint8_t>& rgb = log.rgb();
    picture_.assign(static_cast<size_t>(pictureWidth_) * pictureHeight_ * 3, 0);
    const size_t row = static_cast<size_t>(pictureWidth_) * 3;
    for (int y = 0; y < pictureHeight_ - 2 * kPad; ++y) {
        // Log row (kLineHeight + y) is picture row y from the top, after the top pad.
        const uint8_t* from = &rgb[(static_cast<size_t>(StatusLog::kLineHeight) + y) * row];
        uint8_t* to = &picture_[static_cast<size_t>(pictureHeight_ - 1 - kPad - y) * row];
        std::memcpy(to, from, row);
    }
    dirty_ = false;
}

void FrameRateOverlay::draw(int width, int height)
{
    if (width <= 2 * kMargin || height <= 2 * kMargin) return;
    if (dirty_) render();

    using UseProgram = void(APIENTRY*)(GLuint);
    static const auto useProgram = reinterpret_cast<UseProgram>(GLContext::procAddress("glUseProgram"));
    GLint program = 0;
    if (useProgram) {
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        useProgram(0);
    }
    GLint activeUnit = GL_TEXTURE0, units = 1;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeUnit);
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);

    // The picture's pixels go through texturing, fog and the per-fragment tests like any
    // fragment: everything the scene may have left on is switched off for them.
    using ActiveTexture = void(APIENTRY*)(GLenum);
    static const auto activeTexture = reinterpret_cast<ActiveTexture>(GLContext::procAddress("glActiveTexture"));
    for (int i = 0; i < (activeTexture ? units : 1); ++i) {
        if (activeTexture) activeTexture(GL_TEXTURE0 + i);
        glDisable(GL_TEXTURE_1D);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_TEXTURE_3D);
        glDisable(GL_TEXTURE_CUBE_MAP);
    }
    if (activeTexture) activeTexture(GL_TEXTURE0);
    const GLenum off[] = {GL_LIGHTING, GL_FOG, GL_BLEND, GL_DEPTH_TEST, GL_ALPHA_TEST,
                          GL_STENCIL_TEST, GL_SCISSOR_TEST, GL_COLOR_LOGIC_OP};
    for (GLenum cap : off) glDisable(cap);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glPixelZoom(1, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glViewport(0, 0, width, height);

    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, width, 0, height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glRasterPos2i(kMargin, kMargin);
    glDrawPixels(pictureWidth_, pictureHeight_, GL_RGB, GL_UNSIGNED_BYTE, picture_.data());
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();

    glPopClientAttrib();
    glPopAttrib();   // also the matrix mode, the viewport and every switch above
    if (activeTexture) activeTexture(static_cast<GLenum>(activeUnit));
    if (useProgram) useProgram(static_cast<GLuint>(program));
}
