// Everything that drives windows through the X server, for callers that use
// all of it: windows by title, keys, captures, box texts.
#pragma once

#include "harness/box_text.h"
#include "harness/capture.h"
#include "harness/x11_keys.h"
#include "harness/x11_windows.h"
