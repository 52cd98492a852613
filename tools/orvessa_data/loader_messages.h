// What the bitmap loader would have shown in its message box, for check.
#pragma once

#include <string>

// The text of the box shown since the last call (empty when none was), and forgets it.
std::string TakeLoaderMessage();
