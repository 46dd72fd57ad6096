// The one sprite shape of the flare and the fire: a quad of half-size h about a centre, spanned by
// the sequence's billboard axes, the texture's corners (0, 0) … (0, 1) at
// centre − (u + v)·h, centre + (u − v)·h, centre + (u + v)·h, centre − (u − v)·h, in that order.
#pragma once

#include "kit/vector3d.h"

#include <GL/gl.h>

inline void drawSpriteQuad(const Vector3D& centre, const Vector3D& u, const Vector3D& v, float h)
{
    const Vector3D corners[4] = {centre - (u + v) * h, centre + (u - v) * h, centre + (u + v) * h,
                                 centre - (u - v) * h};
    static const float kTexCoords[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    glBegin(GL_QUADS);
    for (int i = 0; i < 4; ++i) {
        glTexCoord2f(kTexCoords[i][0], kTexCoords[i][1]);
        glVertex3f(corners[i].x, corners[i].y, corners[i].z);
    }
    glEnd();
}
