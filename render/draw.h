// Drawing one frame: the pending region upload, the screen quad, the cube.
// DrawScene is the frame; its parts are exported so that the frame bench
// times the very calls the program makes, in the order DrawScene makes them.
#pragma once

#include <cstdint>

struct RotationAngles {
    float rotX;
    float rotY;
    float rotZ;
};

// Degrees, 0 at program start, never reset or wrapped.
extern RotationAngles RotationState;

// One frame into the back buffer, then the angles advanced: ClearFrame,
// UploadPendingRegion, CullBackFaces, DrawScreenQuad, the region
// acknowledged when one was taken, DrawCube, AdvanceRotation.
bool DrawScene();

// Colour and depth cleared.
void ClearFrame();
// Copies a posted region into the screen texture; true when one was taken
// (the caller acknowledges it once the quad is drawn).
bool UploadPendingRegion();
// Back faces culled, for both the quad and the cube.
void CullBackFaces();
// The screen image centred in a width x height window, turned by rotZ.
void DrawScreenQuad(uint32_t width, uint32_t height);
// The textured cube in perspective for the width x height aspect, turned by all three angles.
void DrawCube(uint32_t width, uint32_t height);
// One frame's step of the three angles.
void AdvanceRotation();
