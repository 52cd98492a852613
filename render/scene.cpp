// Per-context scene set-up: the fixed-function state, the cube and screen
// textures and the projection for a client size.
#include "render/scene.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "files/bitmap_image.h"
#include "files/names.h"
#include "screen/screen_buffer.h"

unsigned int cubeTexture = 0;
unsigned int screenTexture = 0;

// Sets the viewport to the client size and a 45 degree perspective for it.
// Without a current context the GL calls have nothing to act on.
void ResizeScene(int width, int height)
{
    if (height == 0) {
        height = 1;
    }
    glViewport(0, 0, width, height);
    LoadPerspectiveProjection(GLdouble(width) / GLdouble(height));
}

// The near plane is the single-precision 0.1, widened.
void LoadPerspectiveProjection(double aspect)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, aspect, GLdouble(0.1f), 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// Makes the scene ready in a fresh context: textures first, then the state
// that drawing relies on. Nothing is set when the textures fail.
bool InitScene()
{
    if (!LoadSceneTextures()) {
        return false;
    }
    glEnable(GL_TEXTURE_2D);
    glShadeModel(GL_SMOOTH);
    glClearColor(0.0f, 0.0f, 0.0f, 0.5f);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    return true;
}

// Uploads the cube bitmap; its rows are tightly packed, so they are read
// byte-aligned (the default of 4 would read past the end of a row whose
// length is no multiple of 4) and the default is put back for everyone else.
static void UploadCubeTexture(const RgbImage* image)
{
    glBindTexture(GL_TEXTURE_2D, cubeTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, 3, image->width, image->height, 0, GL_RGB,
                 GL_UNSIGNED_BYTE, image->pixels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

// Creates the screen texture from the ScreenBuffer: the whole block as a
// 1024-wide image, then its start again as the 640-wide screen image in the
// corner, so the corner shows the last decoded screen (or white) at once.
static void UploadScreenTexture()
{
    glBindTexture(GL_TEXTURE_2D, screenTexture);
    {
        std::lock_guard<std::mutex> hold(pixelStoreLock);
        glTexImage2D(GL_TEXTURE_2D, 0, 3, SCREEN_TEXTURE_SIZE, SCREEN_TEXTURE_SIZE, 0, GL_RGB,
                     GL_UNSIGNED_BYTE, ScreenBuffer);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, GL_RGB,
                        GL_UNSIGNED_BYTE, ScreenBuffer);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

// Creates both textures of the current context; none at all when the cube
// bitmap cannot be loaded.
bool LoadSceneTextures()
{
    // Names of an earlier context went with it.
    cubeTexture = 0;
    screenTexture = 0;
    // A bitmap this context cannot hold as a texture is refused by the loader.
    GLint textureSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &textureSide);
    SetBitmapSideLimit(textureSide);
    RgbImage* image = LoadBitmapImage(CUBE_BITMAP_PATH);
    if (!image) {
        return false;
    }
    GLuint names[2];
    glGenTextures(2, names);
    cubeTexture = names[0];
    screenTexture = names[1];
    UploadCubeTexture(image);
    UploadScreenTexture();
    free(image->pixels);
    free(image);
    return true;
}
