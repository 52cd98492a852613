// Files written and read back by the tests: whole byte strings and texts,
// with a folder or a file in the way replaced.
#pragma once

#include <string>
#include <vector>

// Replaces whatever is at path (a file or a folder) with the bytes; false
// when the file could not be written whole.
bool WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes);
bool WriteText(const std::string& path, const std::string& text);
// Replaces whatever is at path with an empty folder.
bool ReplaceWithFolder(const std::string& path);
// The whole file, or false when it cannot be read.
bool ReadBytes(const std::string& path, std::vector<unsigned char>* bytes);
