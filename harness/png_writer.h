// Writes an RGB image as a PNG file (zlib-compressed), for screenshots.
#pragma once

#include <string>

bool WritePng(const std::string& path, const unsigned char* rgb, int width, int height);
