// The picture file a user hands import: read whole into memory, but only
// when it is a regular file of a bounded size, so that a device, a FIFO or
// a huge file is refused at once instead of read for ever or waited on.
#pragma once

#include <string>
#include <vector>

// The largest picture file read. The decoders take at most 64 million
// pixels; no real picture of that many (the bitmap loader's largest
// is 4096 x 4096 at 32 bits, 64 MiB) comes near this.
constexpr unsigned long long MAX_INPUT_MIB = 256;
constexpr unsigned long long MAX_INPUT_BYTES = MAX_INPUT_MIB << 20;

// What a file that is not a regular one is, for messages: "a folder", "a
// FIFO", "a character device", "a block device", "a socket", or "a special
// file". mode is a stat st_mode.
std::string DescribeFileKind(unsigned int mode);

// Reads the whole file into *bytes. The open never waits on the file, and
// what was opened is checked before anything is read: not a regular file,
// or larger than MAX_INPUT_BYTES, is refused. On failure false with
// *problem set to the reason ("not a regular file (a FIFO)", "larger than
// 256 MiB (...)", "cannot be opened (...)", "cannot be read (...)").
bool ReadInputFile(const char* path, std::vector<unsigned char>* bytes, std::string* problem);
