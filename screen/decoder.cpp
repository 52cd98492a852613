// Decodes the screen image pairs into the ScreenBuffer: reading the two files
// (screen_pair.cpp), and the palette expansion as a pure function over bytes.
#include "screen/decoder.h"
#include "screen/decoder_testing.h"

#include <cstdlib>
#include <cstring>

#include "screen/screen_buffer.h"
#include "screen/screen_pair.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <cpuid.h>
#include <immintrin.h>
#endif

int32_t screenIndex = 0;

// Eight pixels at a time: their eight 24-bit colours are packed into three
// 64-bit words (24 bytes) and stored with three stores, instead of eight
// overlapping ones. The screen's pixel count is a multiple of eight, so
// there is no tail and nothing past the output is touched. The packing
// relies on little-endian byte order (red first); big-endian machines take
// the plain loop. Every CPU can run it; ExpandIndexedPixels takes it where
// the vector path below cannot run.
static_assert(SCREEN_PIXELS % 8 == 0, "the expansion works in groups of eight pixels");

static void ExpandIndexedPixelsScalar(const unsigned char* __restrict indices,
                                      const unsigned char* __restrict colourMap,
                                      unsigned char* __restrict rgb)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    for (size_t n = 0; n < SCREEN_PIXELS; ++n) {
        memcpy(rgb + 3 * n, colourMap + 3 * size_t(indices[n]), 3);
    }
#else
    uint64_t colours[256];
    for (int i = 0; i < 256; ++i) {
        colours[i] = uint64_t(colourMap[3 * i]) | uint64_t(colourMap[3 * i + 1]) << 8 |
                     uint64_t(colourMap[3 * i + 2]) << 16;
    }
    for (size_t n = 0; n < SCREEN_PIXELS; n += 8) {
        const uint64_t c0 = colours[indices[n]];
        const uint64_t c1 = colours[indices[n + 1]];
        const uint64_t c2 = colours[indices[n + 2]];
        const uint64_t c3 = colours[indices[n + 3]];
        const uint64_t c4 = colours[indices[n + 4]];
        const uint64_t c5 = colours[indices[n + 5]];
        const uint64_t c6 = colours[indices[n + 6]];
        const uint64_t c7 = colours[indices[n + 7]];
        // Three separate stores: gathering the words in an array first makes
        // the compiler bounce them through the stack.
        const uint64_t word0 = c0 | c1 << 24 | c2 << 48;
        const uint64_t word1 = c2 >> 16 | c3 << 8 | c4 << 32 | c5 << 56;
        const uint64_t word2 = c5 >> 8 | c6 << 16 | c7 << 40;
        unsigned char* out = rgb + 3 * n;
        memcpy(out, &word0, 8);
        memcpy(out + 8, &word1, 8);
        memcpy(out + 16, &word2, 8);
    }
#endif
}

#if defined(__x86_64__) && defined(__GNUC__) && !(defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__)
#define ORVESSA_VECTOR_EXPANSION 1
#endif

#ifdef ORVESSA_VECTOR_EXPANSION
#define VECTOR_TARGET __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// The words of the CPU and the system that decide the path: read here,
// judged by ExpandPathFor.
static CpuWords ReadCpuWords()
{
    CpuWords words = {};
    unsigned eax, ebx, ecx, edx;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
        return words;
    }
    words.leaf1Ecx = ecx;
    if (ecx & bit_OSXSAVE) {
        unsigned low, high;
        __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
        words.xcr0 = low;
    }
    if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) {
        words.hasLeaf7 = true;
        words.leaf7Ebx = ebx;
        words.leaf7Ecx = ecx;
    }
    return words;
}

// 64 bytes picked out of 192 (three vectors side by side) by two byte
// permutes: those from the first two vectors by one two-table permute, then
// those from the third merged in over them under a mask.
struct BytePick {
    unsigned char fromFirstTwo[64];
    unsigned char fromThird[64];
    uint64_t thirdBytes;
};

// Output block k (of three 64-byte blocks for 64 pixels) from the red,
// green and blue vectors: its byte j is channel (64k + j) % 3 of pixel
// (64k + j) / 3.
constexpr BytePick InterleavePick(int k)
{
    BytePick pick{};
    for (int j = 0; j < 64; ++j) {
        const int channel = (64 * k + j) % 3, pixel = (64 * k + j) / 3;
        pick.fromFirstTwo[j] = static_cast<unsigned char>(64 * channel + pixel);
        pick.fromThird[j] = static_cast<unsigned char>(pixel);
        if (channel == 2) {
            pick.thirdBytes |= uint64_t(1) << j;
        }
    }
    return pick;
}

// One channel's 64 colours from 64 colour-map entries (192 bytes): byte j
// is byte 3j + channel.
constexpr BytePick ChannelPick(int channel)
{
    BytePick pick{};
    for (int j = 0; j < 64; ++j) {
        const int at = 3 * j + channel;
        pick.fromFirstTwo[j] = static_cast<unsigned char>(at & 127);
        pick.fromThird[j] = static_cast<unsigned char>(at & 63);
        if (at >= 128) {
            pick.thirdBytes |= uint64_t(1) << j;
        }
    }
    return pick;
}

static constexpr BytePick interleavePicks[3] = {InterleavePick(0), InterleavePick(1), InterleavePick(2)};
static constexpr BytePick channelPicks[3] = {ChannelPick(0), ChannelPick(1), ChannelPick(2)};

// The 64 bytes a pick names out of first, second and third.
VECTOR_TARGET static inline __m512i PickBytes(const BytePick& pick, __m512i first, __m512i second, __m512i third)
{
    const __m512i two = _mm512_permutex2var_epi8(first, _mm512_loadu_si512(pick.fromFirstTwo), second);
    return _mm512_mask_permutexvar_epi8(two, pick.thirdBytes, _mm512_loadu_si512(pick.fromThird), third);
}

// Entries 64q..64q+63 of one channel's 256 colours, from the colour map's
// 192 bytes of those entries.
VECTOR_TARGET static inline __m512i ChannelQuarter(const unsigned char* colourMap, int quarter, int channel)
{
    const unsigned char* entries = colourMap + 192 * quarter;
    return PickBytes(channelPicks[channel], _mm512_loadu_si512(entries), _mm512_loadu_si512(entries + 64),
                     _mm512_loadu_si512(entries + 128));
}

// One channel of 64 pixels: each index looked up in the channel's 256
// entries (four vectors) as two 128-entry halves, the index's top bit
// choosing the half.
VECTOR_TARGET static inline __m512i LookUpChannel(__m512i index, __mmask64 upperHalf, __m512i t0, __m512i t1,
                                                  __m512i t2, __m512i t3)
{
    const __m512i lower = _mm512_permutex2var_epi8(t0, index, t1);
    const __m512i upper = _mm512_permutex2var_epi8(t2, index, t3);
    return _mm512_mask_blend_epi8(upperHalf, lower, upper);
}

// 64 pixels at a time by byte permutes (gathers are slower than the scalar
// loop): each channel looked up in its own table, then the three channels
// interleaved into 192 bytes of packed RGB, stored as three unaligned
// 64-byte stores. The pixel count is a multiple of 64, so there is no tail.
// Every vector stays in a register: nothing here is put on the stack, whose
// 64-byte alignment Windows builds cannot count on.
static_assert(SCREEN_PIXELS % 64 == 0, "the vector expansion works in blocks of 64 pixels");

VECTOR_TARGET static void ExpandIndexedPixelsVector(const unsigned char* __restrict indices,
                                                    const unsigned char* __restrict colourMap,
                                                    unsigned char* __restrict rgb)
{
    const __m512i red0 = ChannelQuarter(colourMap, 0, 0), red1 = ChannelQuarter(colourMap, 1, 0);
    const __m512i red2 = ChannelQuarter(colourMap, 2, 0), red3 = ChannelQuarter(colourMap, 3, 0);
    const __m512i green0 = ChannelQuarter(colourMap, 0, 1), green1 = ChannelQuarter(colourMap, 1, 1);
    const __m512i green2 = ChannelQuarter(colourMap, 2, 1), green3 = ChannelQuarter(colourMap, 3, 1);
    const __m512i blue0 = ChannelQuarter(colourMap, 0, 2), blue1 = ChannelQuarter(colourMap, 1, 2);
    const __m512i blue2 = ChannelQuarter(colourMap, 2, 2), blue3 = ChannelQuarter(colourMap, 3, 2);
    for (size_t n = 0; n < SCREEN_PIXELS; n += 64) {
        const __m512i index = _mm512_loadu_si512(indices + n);
        const __mmask64 upperHalf = _mm512_movepi8_mask(index);
        const __m512i r = LookUpChannel(index, upperHalf, red0, red1, red2, red3);
        const __m512i g = LookUpChannel(index, upperHalf, green0, green1, green2, green3);
        const __m512i b = LookUpChannel(index, upperHalf, blue0, blue1, blue2, blue3);
        unsigned char* out = rgb + 3 * n;
        _mm512_storeu_si512(out, PickBytes(interleavePicks[0], r, g, b));
        _mm512_storeu_si512(out + 64, PickBytes(interleavePicks[1], r, g, b));
        _mm512_storeu_si512(out + 128, PickBytes(interleavePicks[2], r, g, b));
    }
}
#endif

// The vector path needs AVX-512 F, BW and VBMI (Skylake-X has the first
// two only), and a system that saves the registers they use: OSXSAVE, and
// in XCR0 the SSE and AVX halves, the mask registers and both halves of
// the upper ZMM state.
ExpandPath ExpandPathFor(const CpuWords& words)
{
    const unsigned osxsave = 1u << 27;
    const unsigned zmmState = 0x2 | 0x4 | 0x20 | 0x40 | 0x80;
    const unsigned avx512f = 1u << 16, avx512bw = 1u << 30, avx512vbmi = 1u << 1;
    bool saved = (words.leaf1Ecx & osxsave) && (words.xcr0 & zmmState) == zmmState;
    bool has = words.hasLeaf7 && (words.leaf7Ebx & avx512f) && (words.leaf7Ebx & avx512bw) &&
               (words.leaf7Ecx & avx512vbmi);
    return saved && has ? ExpandPath::Vector : ExpandPath::Scalar;
}

// Whether ExpandIndexedPixels takes the vector path: decided on the first
// call, once for the process (a function-local static, so two threads'
// first calls agree and no later call asks the CPU again).
static bool VectorPathChosen()
{
#ifdef ORVESSA_VECTOR_EXPANSION
    static const bool chosen = ExpandPathFor(ReadCpuWords()) == ExpandPath::Vector;
    return chosen;
#else
    return false;
#endif
}

// The one entry the program calls: the path this CPU was given.
void ExpandIndexedPixels(const unsigned char* indices, const unsigned char* colourMap, unsigned char* rgb)
{
    ExpandIndexedPixelsAlong(ChosenExpandPath(), indices, colourMap, rgb);
}

// What VectorPathChosen decided, named for the tests and the bench.
ExpandPath ChosenExpandPath()
{
    return VectorPathChosen() ? ExpandPath::Vector : ExpandPath::Scalar;
}

// One path on purpose; the vector one only where the CPU was found to run it.
void ExpandIndexedPixelsAlong(ExpandPath path, const unsigned char* indices, const unsigned char* colourMap,
                              unsigned char* rgb)
{
#ifdef ORVESSA_VECTOR_EXPANSION
    if (path == ExpandPath::Vector && VectorPathChosen()) {
        ExpandIndexedPixelsVector(indices, colourMap, rgb);
        return;
    }
#endif
    (void)path;
    ExpandIndexedPixelsScalar(indices, colourMap, rgb);
}

// Decodes entry screenIndex into the first 921,600 bytes of the ScreenBuffer
// under the pixel-store lock, then moves on to the next entry.
void DecodeNextScreen()
{
    std::lock_guard<std::mutex> hold(pixelStoreLock);
    // Room for the trailers import adds: the pair is read through them so
    // that an import replacing it is never seen half-way (screen_pair.h).
    unsigned char* indices = static_cast<unsigned char*>(malloc(INDEX_FILE_READ_BYTES));
    unsigned char* colourMap = static_cast<unsigned char*>(malloc(COLOUR_MAP_FILE_READ_BYTES));
    if (indices && colourMap) {
        const ScreenImageFiles& entry = ScreenImageList[screenIndex];
        ScreenPairRead read;
        ReadScreenPair(entry.indexFile, entry.colourMapFile, indices, colourMap, &read);
        ExpandIndexedPixels(indices, colourMap, ScreenBuffer);
    }
    screenIndex = NextScreenEntry(screenIndex);
    free(indices);
    free(colourMap);
}
