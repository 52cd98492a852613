// The pixel store shared by the loader thread and the renderer; who may
// touch it when, and under which lock: docs/conventions.md.
#pragma once

#include <cstddef>
#include <mutex>

#include "files/screen_pair_format.h"

// The screen image as RGB, as the decoder writes it.
constexpr size_t SCREEN_IMAGE_BYTES = SCREEN_PIXELS * 3;                 // 921,600
constexpr int SCREEN_TEXTURE_SIZE = 1024;
constexpr size_t SCREEN_BUFFER_BYTES =
    size_t(SCREEN_TEXTURE_SIZE) * SCREEN_TEXTURE_SIZE * 3;               // 3,145,728

// 1024 x 1024 x 3 bytes, RGB; its first 921,600 bytes are the current screen
// image, 640 pixels wide, top row first. Allocated and freed by the entry.
extern unsigned char* ScreenBuffer;

// Held by a whole decode and by the screen-texture set-up's read.
extern std::mutex pixelStoreLock;
