// The UTF-8 file calls: the POSIX calls on Linux, their wide twins on
// Windows behind one conversion of the name; and the text writer.
#include "files/native_files.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <fcntl.h>
#include <unistd.h>
#ifdef _WIN32
#include <direct.h>
#include <io.h>
#include <windows.h>
#endif

#ifdef _WIN32

std::wstring WideFromUtf8(const std::string& text)
{
    if (text.empty()) {
        return std::wstring();
    }
    int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(size_t(length > 0 ? length : 0), L'\0');
    if (length > 0) {
        MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), &wide[0], length);
    }
    return wide;
}

std::string Utf8FromWide(const wchar_t* text, size_t length)
{
    if (length == 0) {
        return std::string();
    }
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text, int(length), nullptr, 0, nullptr, nullptr);
    std::string narrow(size_t(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0) {
        WideCharToMultiByte(CP_UTF8, 0, text, int(length), &narrow[0], bytes, nullptr, nullptr);
    }
    return narrow;
}

std::string Utf8FromWide(const wchar_t* text)
{
    return Utf8FromWide(text, wcslen(text));
}

// The name for a wide call; a null name stays one, so the call fails as
// the narrow one would.
static std::wstring Wide(const char* text)
{
    return WideFromUtf8(text ? text : "");
}

int ErrnoOfLastError()
{
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
        return EINVAL;
    case ERROR_INVALID_FUNCTION:
    case ERROR_NOT_SUPPORTED:
        // A file system without hard links (FAT) refuses the call itself.
        return EPERM;
    default:
        return EIO;
    }
}

FILE* OpenNativeStream(const char* path, const char* mode)
{
    return _wfopen(Wide(path).c_str(), Wide(mode).c_str());
}

int OpenNativeDescriptor(const char* path, int flags, int mode)
{
    return _wopen(Wide(path).c_str(), flags, mode);
}

int StatNativePath(const char* path, NativeFileStatus* info)
{
    return _wstat64(Wide(path).c_str(), info);
}

int StatNativeDescriptor(int descriptor, NativeFileStatus* info)
{
    return _fstat64(descriptor, info);
}

int ChangeNativeFolder(const char* path)
{
    return _wchdir(Wide(path).c_str());
}

int RemoveNativeFile(const char* path)
{
    return _wunlink(Wide(path).c_str());
}

int MakeNativeFolder(const char* path)
{
    return _wmkdir(Wide(path).c_str());
}

// Six letters or digits for a temporary name, different on every call: the
// process, the moment and a count, mixed. Lower case only, since the file
// system ignores case.
static void FillTemporaryLetters(char* letters)
{
    static const char ALPHABET[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    static unsigned long long count = 0;
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    unsigned long long mixed = (unsigned long long)(now.QuadPart) ^
                               ((unsigned long long)(GetCurrentProcessId()) << 32) ^
                               (++count * 0x9E3779B97F4A7C15ull);
    for (int i = 0; i < 6; ++i) {
        mixed ^= mixed >> 29;
        mixed *= 0xBF58476D1CE4E5B9ull;
        mixed ^= mixed >> 32;
        letters[i] = ALPHABET[mixed % (sizeof ALPHABET - 1)];
    }
}

// As the C runtime's mkstemp: exclusive creation, read-write, binary, not
// inherited by programs the tool might start.
int CreateNativeTemporary(char* pattern)
{
    size_t length = strlen(pattern);
    if (length < 6 || strcmp(pattern + length - 6, "XXXXXX") != 0) {
        errno = EINVAL;
        return -1;
    }
    for (int attempt = 0; attempt < 1000; ++attempt) {
        FillTemporaryLetters(pattern + length - 6);
        int flags = _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT;
        int descriptor = _wopen(Wide(pattern).c_str(), flags, _S_IREAD | _S_IWRITE);
        if (descriptor >= 0 || errno != EEXIST) {
            return descriptor;
        }
    }
    errno = EEXIST;
    return -1;
}

int RenameNativeFile(const char* from, const char* to)
{
    // The runtime's rename refuses an existing target; MoveFileExW replaces it.
    if (MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING)) {
        return 0;
    }
    errno = ErrnoOfLastError();
    return -1;
}

int LinkNativeFile(const char* existing, const char* name)
{
    if (CreateHardLinkW(Wide(name).c_str(), Wide(existing).c_str(), nullptr)) {
        return 0;
    }
    errno = ErrnoOfLastError();
    return -1;
}

std::string NativeCurrentFolder()
{
    wchar_t* folder = _wgetcwd(nullptr, 0);
    if (!folder) {
        return std::string();
    }
    std::string named = Utf8FromWide(folder);
    free(folder);
    return named;
}

// Writes the text to the console behind the handle as UTF-16; false when the
// handle is no console (a file, a pipe, nothing) or the console stopped
// taking text.
static bool WriteToConsole(HANDLE handle, const std::string& text, bool* written)
{
    DWORD mode = 0;
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) {
        return false;
    }
    std::wstring wide = WideFromUtf8(text);
    // Older consoles refuse one write of more than about 64 KiB; a pair
    // of surrogates is never split between two writes.
    const size_t CHUNK = 8192;
    size_t at = 0;
    while (at < wide.size()) {
        size_t count = wide.size() - at < CHUNK ? wide.size() - at : CHUNK;
        if (at + count < wide.size() && IS_HIGH_SURROGATE(wide[at + count - 1])) {
            --count;
        }
        DWORD taken = 0;
        if (!WriteConsoleW(handle, wide.data() + at, DWORD(count), &taken, nullptr) || taken == 0) {
            break;
        }
        at += taken;
    }
    *written = at == wide.size();
    return true;
}

bool WriteUserText(FILE* stream, const std::string& text)
{
    fflush(stream);
    HANDLE handle = GetStdHandle(stream == stdout ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    bool written = false;
    if (WriteToConsole(handle, text, &written)) {
        return written;
    }
    if (_fileno(stream) >= 0) {
        return fwrite(text.data(), 1, text.size(), stream) == text.size() && fflush(stream) == 0;
    }
    DWORD taken = 0;
    return handle && handle != INVALID_HANDLE_VALUE &&
           WriteFile(handle, text.data(), DWORD(text.size()), &taken, nullptr) && taken == DWORD(text.size());
}

#else

FILE* OpenNativeStream(const char* path, const char* mode)
{
    return fopen(path, mode);
}

int OpenNativeDescriptor(const char* path, int flags, int mode)
{
    return open(path, flags, mode);
}

int StatNativePath(const char* path, NativeFileStatus* info)
{
    return stat(path, info);
}

int StatNativeDescriptor(int descriptor, NativeFileStatus* info)
{
    return fstat(descriptor, info);
}

int ChangeNativeFolder(const char* path)
{
    return chdir(path);
}

int RemoveNativeFile(const char* path)
{
    return unlink(path);
}

int MakeNativeFolder(const char* path)
{
    return mkdir(path, 0777);
}

int CreateNativeTemporary(char* pattern)
{
    return mkstemp(pattern);
}

int RenameNativeFile(const char* from, const char* to)
{
    return rename(from, to);
}

int LinkNativeFile(const char* existing, const char* name)
{
    return link(existing, name);
}

std::string NativeCurrentFolder()
{
    char* folder = getcwd(nullptr, 0);
    if (!folder) {
        return std::string();
    }
    std::string named(folder);
    free(folder);
    return named;
}

bool WriteUserText(FILE* stream, const std::string& text)
{
    return fwrite(text.data(), 1, text.size(), stream) == text.size() && fflush(stream) == 0;
}

#endif

bool IsWindowsDeviceName(const std::string& path)
{
    size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // The system drops an extension and trailing spaces before it compares.
    name = name.substr(0, name.find('.'));
    while (!name.empty() && name.back() == ' ') {
        name.pop_back();
    }
    for (char& c : name) {
        c = char(toupper(static_cast<unsigned char>(c)));
    }
    if (name == "CON" || name == "PRN" || name == "AUX" || name == "NUL" || name == "CONIN$" || name == "CONOUT$") {
        return true;
    }
    return name.size() == 4 && (name.compare(0, 3, "COM") == 0 || name.compare(0, 3, "LPT") == 0) &&
           name[3] >= '1' && name[3] <= '9';
}
