// The one name that is computed; the others are constants in the header.
#include "files/names.h"

#include <cstring>

const char* DataFileName(const char* path)
{
    const char* slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// A screen's name: its index file's name in the folder, without ".chk".
static std::string ScreenNameOf(const ScreenImageFiles& screen)
{
    std::string name = DataFileName(screen.indexFile);
    return name.substr(0, name.size() - 4);
}

// The items joined as a sentence lists them: "a", "a and b", "a, b and c".
static std::string JoinedInWords(const std::string* items, int count)
{
    std::string words;
    for (int index = 0; index < count; ++index) {
        words += (index == 0 ? "" : index + 1 == count ? " and " : ", ") + items[index];
    }
    return words;
}

std::string ScreenNamesInWords()
{
    std::string names[SCREEN_COUNT];
    for (int entry = 0; entry < SCREEN_COUNT; ++entry) {
        names[entry] = ScreenNameOf(ScreenImageList[entry]);
    }
    return JoinedInWords(names, SCREEN_COUNT);
}

std::string ScreenFilesInWords(const std::string& dataFolder)
{
    std::string files;
    for (const ScreenImageFiles& screen : ScreenImageList) {
        files += (files.empty() ? "" : ", ") + dataFolder + DataFileName(screen.indexFile) + ", " + dataFolder +
                 DataFileName(screen.colourMapFile);
    }
    return files;
}

std::string FillLines(const std::string& text, size_t width)
{
    std::string filled;
    size_t lineLength = 0;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string word = text.substr(at, end - at);
        at = end + 1;
        if (word.empty()) {
            continue;
        }
        if (lineLength > 0 && lineLength + 1 + word.size() > width) {
            filled += "\n";
            lineLength = 0;
        }
        filled += (lineLength > 0 ? " " : "") + word;
        lineLength += (lineLength > 0 ? 1 : 0) + word.size();
    }
    return filled.empty() ? filled : filled + "\n";
}
