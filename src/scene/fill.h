// Rejecting fragments that add nothing, for the renderers that are bound by fill rate.
//
// Every blended draw of the scene uses (source alpha, one) or (source alpha, one minus source
// alpha): a fragment whose alpha is exactly 0 leaves the pixel as it was under both, and with
// depth writes off or depth testing off (as in all of these draws) it leaves no depth either. An
// alpha test that passes only alpha above 0 therefore changes no pixel, and the rejected
// fragments skip the blend and the write. It is on only while the object lives, and only while
// skipInvisibleDraws is set; the alpha test's enable, function and reference are put back as they
// were, so every later draw sees the state it expects.
#pragma once

#include "scene/state.h"

#include <GL/gl.h>

class ZeroAlphaRejected {
public:
    ZeroAlphaRejected()
        : on_(skipInvisibleDraws)
    {
        if (!on_) return;
        wasEnabled_ = glIsEnabled(GL_ALPHA_TEST);
        glGetIntegerv(GL_ALPHA_TEST_FUNC, &func_);
        glGetFloatv(GL_ALPHA_TEST_REF, &ref_);
        glAlphaFunc(GL_GREATER, 0.0f);
        glEnable(GL_ALPHA_TEST);
    }
    ~ZeroAlphaRejected()
    {
        if (!on_) return;
        glAlphaFunc(static_cast<GLenum>(func_), ref_);
        if (!wasEnabled_) glDisable(GL_ALPHA_TEST);
    }
    ZeroAlphaRejected(const ZeroAlphaRejected&) = delete;
    ZeroAlphaRejected& operator=(const ZeroAlphaRejected&) = delete;

private:
    bool on_;
    GLboolean wasEnabled_ = GL_FALSE;
    GLint func_ = GL_ALWAYS;
    GLfloat ref_ = 0.0f;
};
