// A hidden 800 x 600 SDL window with an OpenGL context, standing in for the
// render window in rendering tests. Needs DISPLAY (a private Xvfb).
#pragma once

#include <vector>

// RGBA with 8 bits a channel, double-buffered, 16 depth bits; current on return.
bool CreateTestGlContext(int width = 800, int height = 600);
// Deletes the context (and its textures) and the window.
void DestroyTestGlContext();
// Leaves the context alive but not current, or makes it current again.
void ReleaseTestGlContext();
bool MakeTestGlContextCurrent();
// Ends SDL's video for good, before the test's Xvfb stops.
void ShutDownTestGl();
// SDL's text for the last failure.
const char* TestGlError();
// The back buffer as RGB, top row first, width x height x 3 bytes.
std::vector<unsigned char> ReadBackBuffer();
