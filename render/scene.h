// Per-context scene set-up: fixed-function state, the cube and screen
// textures, and the projection for a client size. Main thread only.
#pragma once

#include "platform/dib_loader.h"

// The cube bitmap, relative to the current directory.
constexpr char CUBE_BITMAP_PATH[] = "Data/vrq.bmp";

// Texture names of the current context (0 when none was created).
extern unsigned int cubeTexture;
extern unsigned int screenTexture;

void ResizeScene(int width, int height);
// The 45 degree perspective projection for the aspect, the modelview reset.
void LoadPerspectiveProjection(double aspect);
bool InitScene();
bool LoadSceneTextures();
RgbImage* LoadBitmapImage(const char* path);
