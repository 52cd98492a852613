// Drawing one frame: the pending region upload, the screen quad, the cube.
#pragma once

struct RotationAngles {
    float rotX;
    float rotY;
    float rotZ;
};

// Degrees, 0 at program start, never reset or wrapped.
extern RotationAngles RotationState;

bool DrawScene();
