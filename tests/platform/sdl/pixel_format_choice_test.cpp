// The pixel-format choice on its own, over made-up offers: which offer a
// request gets, with no display.
#include <gtest/gtest.h>

#include "platform/sdl/pixel_formats.h"

namespace {

// A usable window offer: colour, depth, stencil and alpha bits, double-buffered or not.
PixelFormatOffer Offer(int colour, int depth, int stencil = 0, int alpha = 0,
                       bool doubleBuffered = true)
{
    // Starting from zero leaves at zero or false whatever this helper does not set, so a case
    // differs from another only in the values it passes.
    PixelFormatOffer offer = {};
    offer.windowRgba = true;
    offer.doubleBuffered = doubleBuffered;
    offer.colour = colour;
    offer.alpha = alpha;
    offer.depth = depth;
    offer.stencil = stencil;
    return offer;
}

// The default flags ask for a double-buffered OpenGL window, so a case that leaves out
// PFD_DOUBLEBUFFER or PFD_SUPPORT_OPENGL has to spell its flags out.
PIXELFORMATDESCRIPTOR Request(BYTE colour, BYTE depth, BYTE stencil = 0, BYTE alpha = 0,
                              DWORD flags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL |
                                            PFD_DOUBLEBUFFER)
{
    PIXELFORMATDESCRIPTOR request = {};
    request.nSize = sizeof request;
    request.nVersion = 1;
    request.dwFlags = flags;
    request.iPixelType = PFD_TYPE_RGBA;
    request.cColorBits = colour;
    request.cDepthBits = depth;
    request.cStencilBits = stencil;
    request.cAlphaBits = alpha;
    return request;
}

TEST(PixelFormatChoiceTest, TheOfferWithTheLeastExcessWinsAndShortOffersNever)
{
    // Its bits match a 16/16 request exactly, so it would win with no excess if windowRgba were
    // ignored; the first case would then give 6 instead of 5.
    PixelFormatOffer unusable = Offer(16, 16);
    unusable.windowRgba = false;
    const PixelFormatOffer desktop24[] = {
        Offer(32, 24, 8, 8),          // 1
        Offer(24, 24, 8),             // 2
        Offer(24, 16),                // 3
        Offer(16, 16, 0, 0, false),   // 4: single-buffered
        Offer(16, 24),                // 5
        unusable,                     // 6: not for windows
        Offer(24, 0),                 // 7
    };
    const size_t count = sizeof desktop24 / sizeof desktop24[0];
    // Both requests ask for the 16/16 bits that format 5 meets, so their answer of 0 can come only
    // from the pixel type or the absent OpenGL flag.
    PIXELFORMATDESCRIPTOR colourIndex = Request(16, 16);
    colourIndex.iPixelType = PFD_TYPE_COLORINDEX;
    PIXELFORMATDESCRIPTOR notOpenGl = Request(16, 16, 0, 0, PFD_DRAW_TO_WINDOW | PFD_DOUBLEBUFFER);
    const struct {
        const char* what;
        PIXELFORMATDESCRIPTOR request;
        // The position in desktop24 counted from 1, as pixel-format numbers are; 0 means that no
        // offer will do.
        int format;
    } cases[] = {
        // 5 overshoots depth by 8 (weight 2: 16), 3 colour by 8 (weight 4: 32).
        {"16/16 double-buffered: depth overshoot weighs less than colour", Request(16, 16), 5},
        {"24/16: the exact offer", Request(24, 16), 3},
        {"24/24 with stencil 8", Request(24, 24, 8), 2},
        {"alpha asked for: only the 32-bit offer has it", Request(16, 16, 0, 8), 1},
        {"no depth asked for: none is closest", Request(24, 0), 7},
        {"single buffering allowed: the exact single-buffered offer", Request(16, 16, 0, 0,
            PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL), 4},
        {"more colour than any offer", Request(48, 16), 0},
        {"more depth than any offer", Request(16, 32), 0},
        {"more stencil than any offer", Request(16, 16, 16), 0},
        {"colour-index pixels", colourIndex, 0},
        {"not for OpenGL", notOpenGl, 0},
    };
    // Excess is weighed only among offers that reach every requested value. A 24/0 request is met
    // by format 3 too, but its 16 unneeded depth bits cost 32 where format 7 costs nothing.
    for (const auto& c : cases) {
        EXPECT_EQ(ChooseClosestFormat(desktop24, count, c.request), c.format) << c.what;
    }
}

TEST(PixelFormatChoiceTest, EqualOffersGiveTheFirstAndNoOffersGiveNone)
{
    // The first offer also satisfies 16/16 but is 8 colour and 8 depth bits over, 32 + 16 = 48.
    // The other two are exact, and the earlier one, number 2, is taken.
    const PixelFormatOffer same[] = {Offer(24, 24), Offer(16, 16), Offer(16, 16)};
    EXPECT_EQ(ChooseClosestFormat(same, 3, Request(16, 16)), 2);
    // The count alone decides how much is read: with 0 the filled array yields nothing, and a null
    // array must not be touched.
    EXPECT_EQ(ChooseClosestFormat(same, 0, Request(16, 16)), 0);
    EXPECT_EQ(ChooseClosestFormat(nullptr, 0, Request(16, 16)), 0);
    // Single buffering costs 1: an exact single-buffered offer still loses to
    // a double-buffered one that is exact too, but beats one 1 stencil bit over.
    const PixelFormatOffer buffering[] = {Offer(16, 16, 1), Offer(16, 16, 0, 0, false),
                                          Offer(16, 16)};
    // Without PFD_DOUBLEBUFFER both kinds of offer qualify, so buffering becomes a cost rather
    // than a condition.
    const DWORD anyBuffering = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
    // With all three offers the last costs 0 and wins. Cutting the count to 2 hides it and leaves
    // a tie at 1, one stencil bit against single buffering, which goes to the lower position.
    EXPECT_EQ(ChooseClosestFormat(buffering, 3, Request(16, 16, 0, 0, anyBuffering)), 3);
    EXPECT_EQ(ChooseClosestFormat(buffering, 2, Request(16, 16, 0, 0, anyBuffering)), 1)
        << "equal excess: the first";
}

}  // namespace
