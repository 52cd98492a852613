// The places of data_places.h. The sample folders are found from the running
// program's own file, by the paths the build gives relative to its folder
// (ORVESSA_INSTALLED_DATA_FROM_PROGRAM, ORVESSA_BUILD_SAMPLE_FROM_PROGRAM),
// so an install under any prefix finds its own and no build folder's path
// is written into the program.
#include "files/data_places.h"

#include <sys/stat.h>

#include "files/names.h"

#ifdef _WIN32
#include <direct.h>
#include <io.h>
#include <windows.h>
#else
#include <climits>
#include <cstdlib>
#include <unistd.h>
#endif

#ifdef _WIN32
static const char FOLDER_SEPARATOR = '\\';
#else
static const char FOLDER_SEPARATOR = '/';
#endif

std::string CurrentFolderName()
{
    char folder[4096];
#ifdef _WIN32
    bool named = _getcwd(folder, sizeof folder) != nullptr;
#else
    bool named = getcwd(folder, sizeof folder) != nullptr;
#endif
    return named ? std::string(folder) : std::string("the current folder");
}

// The folder of the running program's file, without a separator at its end;
// empty when the system does not say.
static std::string ProgramFolder()
{
    char path[4096];
#ifdef _WIN32
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    if (length == 0 || length >= sizeof path) {
        return std::string();
    }
    std::string program(path, length);
#else
    ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || size_t(length) >= sizeof path) {
        return std::string();
    }
    std::string program(path, size_t(length));
#endif
    size_t separator = program.find_last_of(FOLDER_SEPARATOR);
    return separator == std::string::npos ? std::string() : program.substr(0, separator);
}

// The folder with the relative path resolved, as a user would type it; empty
// when it does not exist.
static std::string FullFolderName(const std::string& folder)
{
#ifdef _WIN32
    char full[4096];
    DWORD length = GetFullPathNameA(folder.c_str(), sizeof full, full, nullptr);
    return length > 0 && length < sizeof full ? std::string(full, length) : std::string();
#else
    char full[PATH_MAX];
    return realpath(folder.c_str(), full) ? std::string(full) : std::string();
#endif
}

// Whether the folder holds the cube bitmap in its data folder, spelt either
// way: what the program needs before anything shows.
static bool HoldsSampleData(const std::string& folder)
{
    struct stat info;
    for (const char* data : {"data", "Data"}) {
        std::string bitmap = folder + FOLDER_SEPARATOR + data + FOLDER_SEPARATOR + DataFileName(CUBE_BITMAP_PATH);
        if (stat(bitmap.c_str(), &info) == 0 && (info.st_mode & S_IFMT) == S_IFREG) {
            return true;
        }
    }
    return false;
}

// A folder name as a shell takes it: quoted when it holds anything but the
// characters paths are usually made of.
static std::string ShellWord(const std::string& word)
{
#ifdef _WIN32
    return word.find_first_of(" &()^%!;,") == std::string::npos ? word : "\"" + word + "\"";
#else
    if (word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-+:,@") ==
        std::string::npos) {
        return word;
    }
    std::string quoted = "'";
    for (char c : word) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
#endif
}

// How a shell in another folder starts this program: by its name where the
// search path finds it there (the package's /usr/bin), else by its file.
// Windows' command prompt looks in the current folder first, and the
// installed data is the program's own folder there.
static std::string ProgramCommand(const std::string& programFolder, bool inDataFolder)
{
#ifdef _WIN32
    if (inDataFolder) {
        return "orvessa";
    }
#else
    (void)inDataFolder;
    const char* searched = getenv("PATH");
    std::string path = searched ? searched : "";
    std::string folder = FullFolderName(programFolder);
    size_t start = 0;
    while (!folder.empty() && start <= path.size()) {
        size_t end = path.find(':', start);
        end = end == std::string::npos ? path.size() : end;
        if (end > start && FullFolderName(path.substr(start, end - start)) == folder) {
            return "orvessa";
        }
        start = end + 1;
    }
#endif
    return ShellWord(FullFolderName(programFolder) + FOLDER_SEPARATOR + "orvessa");
}

std::string SampleDataHint()
{
#ifdef _WIN32
    const char* changeFolder = "cd /d ";
    const char* makeSample = "orvessa-data sample DIR\\data";
#else
    const char* changeFolder = "cd ";
    const char* makeSample = "orvessa-data sample DIR/data";
#endif
    std::string program = ProgramFolder();
    if (!program.empty()) {
        std::string installed = program + FOLDER_SEPARATOR + ORVESSA_INSTALLED_DATA_FROM_PROGRAM;
        std::string built = program + FOLDER_SEPARATOR + ORVESSA_BUILD_SAMPLE_FROM_PROGRAM;
        for (const std::string& folder : {installed, built}) {
            if (HoldsSampleData(folder)) {
                return std::string("sample data: ") + changeFolder + ShellWord(FullFolderName(folder)) + " && " +
                       ProgramCommand(program, folder == installed) + ", or " + makeSample;
            }
        }
    }
    return std::string("sample data: ") + makeSample + " writes a sample folder into DIR";
}

#ifdef _WIN32
bool WriteUserText(FILE* stream, const std::string& text)
{
    fflush(stream);
    HANDLE handle = GetStdHandle(stream == stdout ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (handle && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
        int characters = MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0);
        std::wstring wide(size_t(characters), L'\0');
        MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), &wide[0], characters);
        DWORD written = 0;
        return WriteConsoleW(handle, wide.data(), DWORD(wide.size()), &written, nullptr) &&
               written == DWORD(wide.size());
    }
    if (_fileno(stream) >= 0) {
        return fputs(text.c_str(), stream) >= 0 && fflush(stream) == 0;
    }
    DWORD written = 0;
    return handle && handle != INVALID_HANDLE_VALUE &&
           WriteFile(handle, text.data(), DWORD(text.size()), &written, nullptr) && written == DWORD(text.size());
}
#else
bool WriteUserText(FILE* stream, const std::string& text)
{
    return fputs(text.c_str(), stream) >= 0 && fflush(stream) == 0;
}
#endif
