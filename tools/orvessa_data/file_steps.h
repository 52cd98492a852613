// The system calls a screen pair is written with, one function apiece, each
// asking the platform layer's failure seam (InjectedFailure, platform/seams.h)
// by its name first, so that a test can refuse any one of them; the tool
// links the side that never fails. Each returns as the call would, errno set.
#pragma once

#include <cstddef>

// mkstemp: a new file from the pattern (its XXXXXX replaced); the descriptor, or -1.
int CreateTemporaryFile(char* pattern);
// fchmod: the permissions any new file of the user would have (mkstemp's are private).
bool SetNewFileMode(int descriptor);
// write, again after a short write, until all size bytes are written.
bool WriteWholly(int descriptor, const unsigned char* data, size_t size);
// fsync: the bytes on the disk before the file is renamed over the old one.
bool FlushToDisk(int descriptor);
// close; the descriptor is gone whatever the result.
bool CloseFile(int descriptor);
// link: a second name for an existing file.
bool LinkFile(const char* existing, const char* name);
// rename, replacing the target.
bool MoveIntoPlace(const char* from, const char* to);
