// The places of data_places.h. The sample folders are found from the running
// program's own file, by the paths the build gives relative to its folder
// (ORVESSA_INSTALLED_DATA_FROM_PROGRAM, ORVESSA_BUILD_SAMPLE_FROM_PROGRAM),
// so an install under any prefix finds its own and no build folder's path
// is written into the program.
#include "files/data_places.h"

#include "files/names.h"
#include "files/native_files.h"

#ifdef _WIN32
#include <vector>

#include <windows.h>
#else
#include <climits>
#include <cstdlib>
#include <unistd.h>
#endif

#ifdef _WIN32
static const char FOLDER_SEPARATOR = '\\';
// The longest path the wide calls take, in UTF-16 units.
static const size_t WIDE_PATH_LIMIT = 32768;
#else
static const char FOLDER_SEPARATOR = '/';
#endif

std::string CurrentFolderName()
{
    std::string folder = NativeCurrentFolder();
    return folder.empty() ? std::string("the current folder") : folder;
}

// The folder of the running program's file, without a separator at its end;
// empty when the system does not say.
static std::string ProgramFolder()
{
#ifdef _WIN32
    // A path of the longest length Windows has, which the system names in
    // full or not at all.
    std::vector<wchar_t> path(WIDE_PATH_LIMIT);
    DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
    if (length == 0 || length >= path.size()) {
        return std::string();
    }
    std::string program = Utf8FromWide(path.data(), length);
#else
    char path[4096];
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
    std::vector<wchar_t> full(WIDE_PATH_LIMIT);
    DWORD length = GetFullPathNameW(WideFromUtf8(folder).c_str(), DWORD(full.size()), full.data(), nullptr);
    return length > 0 && length < full.size() ? Utf8FromWide(full.data(), length) : std::string();
#else
    char full[PATH_MAX];
    return realpath(folder.c_str(), full) ? std::string(full) : std::string();
#endif
}

// Whether the folder holds the cube bitmap in its data folder, spelt either
// way: what the program needs before anything shows.
static bool HoldsSampleData(const std::string& folder)
{
    NativeFileStatus info;
    for (const char* data : {"data", "Data"}) {
        std::string bitmap = folder + FOLDER_SEPARATOR + data + FOLDER_SEPARATOR + DataFileName(CUBE_BITMAP_PATH);
        if (StatNativePath(bitmap.c_str(), &info) == 0 && (info.st_mode & S_IFMT) == S_IFREG) {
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
