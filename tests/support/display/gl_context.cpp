// The rendering tests' OpenGL window: SDL over the test's own Xvfb.
#include "tests/support/display/gl_context.h"

#include <SDL.h>
#include <GL/gl.h>

#include <algorithm>

static struct {
    SDL_Window* window;
    SDL_GLContext context;
    int width;
    int height;
} testGl;

// The same attributes the render window asks for, but 8 bits a channel so
// pixels read back exactly.
bool CreateTestGlContext(int width, int height)
{
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return false;
    }
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    testGl.window = SDL_CreateWindow("orvessa-test", 0, 0, width, height,
                                     SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!testGl.window) {
        return false;
    }
    testGl.context = SDL_GL_CreateContext(testGl.window);
    if (!testGl.context) {
        SDL_DestroyWindow(testGl.window);
        testGl.window = nullptr;
        return false;
    }
    testGl.width = width;
    testGl.height = height;
    return true;
}

// Releases the context before deleting it, as the render window's close does.
void DestroyTestGlContext()
{
    if (testGl.context) {
        SDL_GL_MakeCurrent(testGl.window, nullptr);
        SDL_GL_DeleteContext(testGl.context);
        testGl.context = nullptr;
    }
    if (testGl.window) {
        SDL_DestroyWindow(testGl.window);
        testGl.window = nullptr;
    }
}

// No context current on this thread: GL calls then have nothing to act on.
void ReleaseTestGlContext()
{
    SDL_GL_MakeCurrent(testGl.window, nullptr);
}

// Makes the kept context current again.
bool MakeTestGlContextCurrent()
{
    return SDL_GL_MakeCurrent(testGl.window, testGl.context) == 0;
}

void ShutDownTestGl()
{
    DestroyTestGlContext();
    SDL_Quit();
}

const char* TestGlError()
{
    return SDL_GetError();
}

// glReadPixels gives the bottom row first; tests index rows from the top.
std::vector<unsigned char> ReadBackBuffer()
{
    std::vector<unsigned char> bottomUp(size_t(testGl.width) * testGl.height * 3);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, testGl.width, testGl.height, GL_RGB, GL_UNSIGNED_BYTE, bottomUp.data());
    std::vector<unsigned char> topDown(bottomUp.size());
    size_t rowBytes = size_t(testGl.width) * 3;
    for (int row = 0; row < testGl.height; ++row) {
        std::copy(bottomUp.begin() + (testGl.height - 1 - row) * rowBytes,
                  bottomUp.begin() + (testGl.height - row) * rowBytes,
                  topDown.begin() + row * rowBytes);
    }
    return topDown;
}
