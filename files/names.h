// The names the program is known by and the data files it reads, relative
// to the folder it is started in. The shell, the data tool, the harness and
// the benchmarks all take them from here; the screen pairs' names stand with
// their format, in files/screen_pair_format.h.
#pragma once

#include <cstddef>
#include <string>

#include "files/screen_pair_format.h"

// The title of every render window; the harness finds the window by it.
constexpr char WINDOW_TITLE[] = "Orvessa 3D powered by Drunvik (Almeth)";

// The cube bitmap.
constexpr char CUBE_BITMAP_PATH[] = "Data/vrq.bmp";

// The last part of a data-file name ("data/residenz.chk" gives
// "residenz.chk"): the name a file has inside the data folder.
const char* DataFileName(const char* path);

// What the help texts say of the screens, made from ScreenImageList so that
// a screen added there is named everywhere: the screens' names for a
// sentence ("residenz and taverne"), and each screen's two files in
// dataFolder ("data/residenz.chk, data/residenz.cma, data/taverne.chk, ...").
std::string ScreenNamesInWords();
std::string ScreenFilesInWords(const std::string& dataFolder);
// The words of text filled into lines of at most width columns, each line
// ended by "\n".
std::string FillLines(const std::string& text, size_t width);
