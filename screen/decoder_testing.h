// The palette expansion's paths one by one, for the tests and the bench:
// ExpandIndexedPixels takes one of them, chosen once by what the CPU offers;
// these run either on purpose, so one machine checks and measures both.
#pragma once

// The plain path, for every CPU, and the AVX-512 VBMI byte-permute path.
enum class ExpandPath { Scalar, Vector };

// What the CPU and the system say of themselves: CPUID leaf 1's ECX,
// XCR0's low word (0 where OSXSAVE is off), and leaf 7's EBX and ECX where
// the CPU has that leaf.
struct CpuWords {
    unsigned leaf1Ecx;
    unsigned xcr0;
    bool hasLeaf7;
    unsigned leaf7Ebx;
    unsigned leaf7Ecx;
};

// The path for a CPU and system of those words: Vector only with AVX-512
// F, BW and VBMI and their registers saved. A pure function, so a table of
// CPUs checks it on any machine.
ExpandPath ExpandPathFor(const CpuWords& words);

// The path ExpandIndexedPixels takes in this process: Vector in an x86-64
// build on a CPU with AVX-512 F, BW and VBMI whose system saves their
// registers, Scalar elsewhere. Decided on the first call of either.
ExpandPath ChosenExpandPath();

// ExpandIndexedPixels along the given path. Vector where ChosenExpandPath()
// is Scalar runs the scalar path instead, as the CPU cannot run the other.
void ExpandIndexedPixelsAlong(ExpandPath path, const unsigned char* indices, const unsigned char* colourMap,
                              unsigned char* rgb);
