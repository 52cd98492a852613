// Per-context scene set-up: fixed-function state, the cube and screen
// textures, and the projection for a client size. Main thread only
// (docs/conventions.md).
#pragma once

// Texture names of the current context (0 when none was created).
extern unsigned int cubeTexture;
extern unsigned int screenTexture;

void ResizeScene(int width, int height);
// The 45 degree perspective projection for the aspect, the modelview reset.
void LoadPerspectiveProjection(double aspect);
bool InitScene();
bool LoadSceneTextures();
