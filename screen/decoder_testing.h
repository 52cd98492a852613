// The palette expansion's paths one by one, for the tests and the bench:
// ExpandIndexedPixels takes one of them, chosen once by what the CPU offers;
// these run either on purpose, so one machine checks and measures both.
#pragma once

// The plain path, for every CPU, and the AVX-512 VBMI byte-permute path.
enum class ExpandPath { Scalar, Vector };

// The path ExpandIndexedPixels takes in this process: Vector in an x86-64
// build on a CPU with AVX-512 F, BW and VBMI whose system saves their
// registers, Scalar elsewhere. Decided on the first call of either.
ExpandPath ChosenExpandPath();

// ExpandIndexedPixels along the given path. Vector where ChosenExpandPath()
// is Scalar runs the scalar path instead, as the CPU cannot run the other.
void ExpandIndexedPixelsAlong(ExpandPath path, const unsigned char* indices, const unsigned char* colourMap,
                              unsigned char* rgb);
