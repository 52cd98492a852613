// Opens the program's fixed data-file names ("data/residenz.chk",
// "Data/vrq.bmp", ...) relative to the current directory. On a file system
// that tells case apart the name is tried exactly first; failing that, each
// path component is matched against its folder's entries ignoring ASCII case,
// an exact match preferred, so one data folder serves both spellings.
// Names are UTF-8 on every system.
#pragma once

#include <cstdio>
#include <string>

// The path that the name resolves to, or the name itself when nothing
// matches (so that opening it then fails as for a missing file). Absolute
// names are only ever tried exactly.
std::string ResolveDataPath(const char* name);

// The resolved path opened for reading with mode ("r", "rb"); nullptr when
// it cannot be opened or is a folder. Only regular files are read: one that
// is there but is not a regular file (a FIFO, device or socket) opens as an
// empty stream, so it counts as an empty file. The open never waits on the file.
FILE* OpenDataFile(const char* name, const char* mode);
