// The handshake's shared state and a reset, for the loader itself and for
// tests that watch or restart it. The program's other code goes through
// screen/loader.h alone.
#pragma once

#include <mutex>

// The request flags, guarded by handshakeLock (docs/conventions.md).
extern std::mutex handshakeLock;
extern bool advanceRequested;
extern bool quitRequested;

// Tests only, with no loader thread running: clears both request flags and
// the region so that one process can run the loader several times. The
// program itself never clears quitRequested.
void ResetLoaderForTest();
