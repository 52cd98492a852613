// One frame: the pending screen region into the screen texture, the screen
// quad in window coordinates, then the spinning cube in perspective.
#include "render/draw.h"

#include <GL/gl.h>

#include "render/display_settings.h"
#include "render/scene.h"
#include "screen/loader.h"
#include "screen/screen_buffer.h"

RotationAngles RotationState = {0.0f, 0.0f, 0.0f};

namespace {

struct CubeVertex {
    GLfloat s, t;
    GLfloat x, y, z;
};

// Six faces of four vertices, each wound counter-clockwise seen from outside.
const CubeVertex CUBE_VERTICES[24] = {
    // front (z = +1)
    {0, 0, -1, -1, 1}, {1, 0, 1, -1, 1}, {1, 1, 1, 1, 1}, {0, 1, -1, 1, 1},
    // back (z = -1)
    {1, 0, -1, -1, -1}, {1, 1, -1, 1, -1}, {0, 1, 1, 1, -1}, {0, 0, 1, -1, -1},
    // top (y = +1)
    {0, 1, -1, 1, -1}, {0, 0, -1, 1, 1}, {1, 0, 1, 1, 1}, {1, 1, 1, 1, -1},
    // bottom (y = -1)
    {1, 1, -1, -1, -1}, {0, 1, 1, -1, -1}, {0, 0, 1, -1, 1}, {1, 0, -1, -1, 1},
    // right (x = +1)
    {1, 0, 1, -1, -1}, {1, 1, 1, 1, -1}, {0, 1, 1, 1, 1}, {0, 0, 1, -1, 1},
    // left (x = -1)
    {0, 0, -1, -1, -1}, {1, 0, -1, -1, 1}, {1, 1, -1, 1, 1}, {0, 1, -1, 1, -1},
};

// The 640 x 480 corner of the 1024 x 1024 screen texture.
constexpr GLfloat SCREEN_S = 640.0f / 1024.0f;
constexpr GLfloat SCREEN_T = 480.0f / 1024.0f;

}  // namespace

// The whole back buffer, colour and depth.
void ClearFrame()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Copies a posted region into the screen texture; true when one was taken.
bool UploadPendingRegion()
{
    ScreenRegion region;
    if (!TakePendingRegion(&region)) {
        return false;
    }
    glBindTexture(GL_TEXTURE_2D, screenTexture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, region.x, region.y, region.width, region.height, GL_RGB,
                    GL_UNSIGNED_BYTE, ScreenBuffer);
    return true;
}

// Every face of the scene is wound counter-clockwise seen from outside.
void CullBackFaces()
{
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
}

// Draws the screen image centred in the configured window size, turned
// about the lower-left corner; texture row 0 lies on the top edge.
void DrawScreenQuad(uint32_t width, uint32_t height)
{
    glBindTexture(GL_TEXTURE_2D, screenTexture);
    glEnable(GL_TEXTURE_2D);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, width, 0, height, 0, 128);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(RotationState.rotZ, 0.0f, 0.0f, 1.0f);

    GLfloat cx = GLfloat(width / 2);
    GLfloat cy = GLfloat(height / 2);
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, SCREEN_T);
    glVertex3f(cx - 320.0f, cy - 240.0f, 0.0f);
    glTexCoord2f(SCREEN_S, SCREEN_T);
    glVertex3f(cx + 320.0f, cy - 240.0f, 0.0f);
    glTexCoord2f(SCREEN_S, 0.0f);
    glVertex3f(cx + 320.0f, cy + 240.0f, 0.0f);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(cx - 320.0f, cy + 240.0f, 0.0f);
    glEnd();
}

// Draws the textured cube three units in front of the eye, turned by all three angles.
void DrawCube(uint32_t width, uint32_t height)
{
    glEnable(GL_TEXTURE_2D);
    LoadPerspectiveProjection(GLdouble(width) / GLdouble(height));
    glTranslatef(0.0f, 0.0f, -3.0f);
    glRotatef(RotationState.rotX, 1.0f, 0.0f, 0.0f);
    glRotatef(RotationState.rotY, 0.0f, 1.0f, 0.0f);
    glRotatef(RotationState.rotZ, 0.0f, 0.0f, 1.0f);

    glBindTexture(GL_TEXTURE_2D, cubeTexture);
    glBegin(GL_QUADS);
    for (const CubeVertex& vertex : CUBE_VERTICES) {
        glTexCoord2f(vertex.s, vertex.t);
        glVertex3f(vertex.x, vertex.y, vertex.z);
    }
    glEnd();
}

// 0.3, 0.2 and 0.4 degrees a frame about x, y and z.
void AdvanceRotation()
{
    RotationState.rotX += 0.3f;
    RotationState.rotY += 0.2f;
    RotationState.rotZ += 0.4f;
}

// Draws one frame into the back buffer and advances the angles. Both
// projections use the configured size, so another client size stretches the scene.
bool DrawScene()
{
    uint32_t width = DisplaySettings.width;
    uint32_t height = DisplaySettings.height;

    ClearFrame();
    bool regionTaken = UploadPendingRegion();
    CullBackFaces();
    DrawScreenQuad(width, height);
    // Only a region this frame uploaded is acknowledged; one posted since
    // waits for the next frame.
    if (regionTaken) {
        AcknowledgeRegion();
    }
    DrawCube(width, height);
    AdvanceRotation();
    return true;
}
