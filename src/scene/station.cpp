// The station: one triangle mesh in eleven material groups, drawn as GL_TRIANGLES in immediate
// mode (the group transforms change every frame, so there is no display list). Unit 0 gets the
// hull texture projected along y at 5 repeats per model unit, unit 1 the foil projected along x
// at 3; both pass through whatever texture matrices the caller left. The caller has lighting on
// and blending off; only materials are set here.
#include "scene/station.h"

#include "station_mesh.h"

#include "glview/glv.h"

#include <GL/gl.h>

namespace {

// Each colour goes to the GL as four floats read from the record in place: its own three and
// the first float of the field that follows (that alpha has no effect with blending off).
void setMaterial(const StationMaterial& m)
{
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, m.diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, m.ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, m.specular);
}

}  // namespace

void drawStation(float b)
{
    glPushMatrix();
    glBegin(GL_TRIANGLES);
    setMaterial(stationMaterials[stationGroups[0].material]);

    int group = 0;
    int leftInGroup = stationGroups[0].triangleCount;
    for (int t = 0; t < kStationTriangleCount; ++t) {
        const int16_t* tri = stationTriangles[t];
        for (int k = 0; k < 3; ++k) {
            const float* v = stationVertices[tri[k]];
            const float* n = stationNormals[tri[3 + k]];
            multiTexCoord2fARB(GL_TEXTURE0_ARB, 5.0f * v[0], 5.0f * v[2]);
            multiTexCoord2fARB(GL_TEXTURE1_ARB, 3.0f * v[2], 3.0f * v[1]);
            glNormal3f(n[0], n[1], n[2]);
            glVertex3f(v[0], v[1], v[2]);
        }
        if (--leftInGroup > 0 || group + 1 >= kStationGroupCount) continue;

        // On to the next group, drawn with its own material and transform.
        ++group;
        leftInGroup = stationGroups[group].triangleCount;
        setMaterial(stationMaterials[stationGroups[group].material]);
        glMateriali(GL_FRONT_AND_BACK, GL_SHININESS, 20);
        glEnd();
        glPopMatrix();
        glPushMatrix();
        glTranslatef(0.0f, 0.0f, 0.5f * static_cast<float>(group - 6) * b);
        const float scale = 1.0f - b / 3.0f;
        glScalef(scale, scale, scale);
        glRotatef(70.0f * b, 1.0f, 0.0f, 0.0f);
        glRotatef(110.0f * b, 0.0f, 1.0f, 0.0f);
        glRotatef(130.0f * b, 0.0f, 0.0f, 1.0f);
        glBegin(GL_TRIANGLES);
    }
    glEnd();
    glPopMatrix();
}
