// The pixel store shared by the loader thread and the renderer, and the lock
// that keeps a decode apart from the screen-texture set-up.
#include "screen/screen_buffer.h"

unsigned char* ScreenBuffer = nullptr;
std::mutex pixelStoreLock;
