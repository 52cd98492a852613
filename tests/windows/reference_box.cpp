// Shows one message box through the program's own message box, for the
// tests that drive orvessa.exe under Wine to compare its boxes with:
//   orvessa_reference_box CAPTION TYPE TEXT-FILE
// The text is read from a file, so that it may end in a line break as the
// loader's texts do. The exit status is the box's answer.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/win32.h"

// The whole file as it is, line breaks untranslated; false when unreadable.
static bool ReadText(const char* path, std::string* text)
{
    FILE* file = fopen(path, "rb");
    if (!file) {
        return false;
    }
    char chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, file)) > 0) {
        text->append(chunk, got);
    }
    fclose(file);
    return true;
}

// Shows the box and returns its answer.
int main(int argc, char** argv)
{
    std::string text;
    if (argc != 4 || !ReadText(argv[3], &text)) {
        fprintf(stderr, "usage: orvessa_reference_box CAPTION TYPE TEXT-FILE\n");
        return 100;
    }
    UINT type = UINT(strtoul(argv[2], nullptr, 0));
    return MessageBoxA(nullptr, text.c_str(), argv[1], type);
}
