// Sample folders: copies of the build's data folder.
#include "tests/support/shell/sample_folder.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "files/names.h"
#include "tests/support/folders/temp_folder.h"

namespace fs = std::filesystem;

// The program's own path, lower-cased.
std::string SampleBitmapFile()
{
    std::string path = CUBE_BITMAP_PATH;
    std::transform(path.begin(), path.end(), path.begin(),
                   [](unsigned char letter) { return char(std::tolower(letter)); });
    return path;
}

// A recursive copy; the bitmap removed afterwards when it is not wanted.
std::string MakeSampleFolder(const char* sampleDir, bool withBitmap)
{
    std::string folder = MakeTemporaryFolder("shell");
    if (folder.empty()) {
        return "";
    }
    std::error_code failed;
    fs::copy(fs::path(sampleDir) / "data", fs::path(folder) / "data", fs::copy_options::recursive,
             failed);
    if (failed) {
        RemoveFolder(folder);
        return "";
    }
    if (!withBitmap) {
        fs::remove(fs::path(folder) / SampleBitmapFile(), failed);
    }
    return folder;
}
