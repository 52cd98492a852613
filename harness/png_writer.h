// Writes an RGB image (top row first, rows packed) as a PNG file, for
// screenshots; false when the image is empty or the file cannot be written.
#pragma once

#include <string>

bool WritePng(const std::string& path, const unsigned char* rgb, int width, int height);
