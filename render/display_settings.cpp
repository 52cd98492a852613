// The render window's fixed configuration; only the fullscreen flag changes at run time.
#include "render/display_settings.h"

DisplaySettingsRecord DisplaySettings = {800, 600, 16, false};
