// The render window's configuration, fixed in the program.
#pragma once

#include <cstdint>

struct DisplaySettingsRecord {
    uint32_t width;
    uint32_t height;
    int bits;
    bool fullscreen;
};

// 800 x 600, 16 colour bits, windowed at start; only the fullscreen flag changes.
extern DisplaySettingsRecord DisplaySettings;
