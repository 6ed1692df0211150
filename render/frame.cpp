/*
 * Draws one animation frame per call. DrawFrame moves AnimPhase on first, so that the rotation and
 * the quad colours of a frame use the same phase, then draws the quads and swaps the buffers.
 */
#include "render/frame.h"

#include "geometry/anim_phase.h"
#include "geometry/knot_mesh.h"
#include "platform/win32.h"
#include "render/view_window.h"

static void SetLightAndRotation()
{
    // The light is placed under the camera transform alone, so it does not
    // turn with the knot.
    static const GLfloat lightPosition[4] = {0, 0, 1, 0};
    glLightfv(GL_LIGHT0, GL_POSITION, lightPosition);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glPushMatrix();
    // At phase 0.5 this turns 180 degrees about (0, 360, 1); the axis tilts as the phase grows,
    // and GL normalises it.
    glRotatef(360.0f * AnimPhase, 0, 720.0f * AnimPhase, 1);
}

static void SetSpecularMaterial()
{
    static const GLfloat specular[4] = {1, 1, 1, 1};
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 10.0f);
}

static void DrawQuad(int k)
{
    Rgba colour = QuadColour(k, AnimPhase);
    // GL reads four floats from here, so Rgba must keep its members in this order.
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &colour.red);

    GLuint q[4];
    for (int c = 0; c < 4; ++c)
        q[c] = QuadIndices[4 * k + c];
    const Vec3* v = TubeVertices;
    Vec3 first, second, n;
    Vec3Normalize(Vec3Cross(Vec3Sub(v[q[2]], v[q[0]], second), Vec3Sub(v[q[1]], v[q[0]], first), n), n);
    glNormal3f(n.x, n.y, n.z);
    glDrawElements(GL_POLYGON, 4, GL_UNSIGNED_INT, q);
}

void DrawFrame()
{
    AnimPhase = NextPhase(AnimPhase);
    BuildTubeVertices();

    glShadeModel(GL_SMOOTH);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SetLightAndRotation();
    SetSpecularMaterial();
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, TubeVertices);
    for (int k = 0; k < QUAD_COUNT; ++k)
        DrawQuad(k);
    // Matches the push in SetLightAndRotation; without it the matrix stack would fill up over the
    // frames.
    glPopMatrix();
    SwapBuffers(ViewDC);
}
