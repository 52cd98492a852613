// File calls that take UTF-8 names on every system, and the one writer of
// UTF-8 text to a user's console or stream. On Linux they are the
// POSIX calls themselves; on Windows the C runtime's and the system's
// narrow calls read a name in the ANSI code page, which cannot spell most
// names (a Cyrillic name on a Western system, any emoji anywhere), so these
// convert the name to UTF-16 and make the wide call. Each returns and sets
// errno as the POSIX call it stands for.
#pragma once

#include <cstdio>
#include <string>
#include <sys/stat.h>

#ifdef _WIN32
typedef struct _stat64 NativeFileStatus;
#else
typedef struct stat NativeFileStatus;
#endif

// fopen.
FILE* OpenNativeStream(const char* path, const char* mode);
// open (mode only matters with O_CREAT).
int OpenNativeDescriptor(const char* path, int flags, int mode = 0666);
// stat, and fstat with the same status type.
int StatNativePath(const char* path, NativeFileStatus* info);
int StatNativeDescriptor(int descriptor, NativeFileStatus* info);
// chdir.
int ChangeNativeFolder(const char* path);
// unlink.
int RemoveNativeFile(const char* path);
// mkdir of one folder (mode 0777 before the umask; Windows has none).
int MakeNativeFolder(const char* path);
// mkstemp: the pattern's trailing XXXXXX replaced until a new file could be
// made; its descriptor, read-write and binary, or -1.
int CreateNativeTemporary(char* pattern);
// rename, replacing an existing target on Windows too (MoveFileExW).
int RenameNativeFile(const char* from, const char* to);
// link: a second name for an existing file (CreateHardLinkW).
int LinkNativeFile(const char* existing, const char* name);
// getcwd: the folder this process runs in; empty when the system cannot
// name it (it was removed).
std::string NativeCurrentFolder();

// True when the path's last part is a name Windows keeps for a device in
// every folder (CON, PRN, AUX, NUL, COM1-9, LPT1-9, CONIN$, CONOUT$),
// whatever its case and extension ("aux.png", "com1.chk"): Windows opens
// the device instead of a file. The same answer on every system, so
// it can be tested anywhere; only the Windows build refuses such names.
bool IsWindowsDeviceName(const std::string& path);

// Writes the UTF-8 text to stdout or stderr; false when it could not be
// written (a full disk, a closed pipe). On Windows a console gets UTF-16,
// which shows every script whatever the console's code page. Any other
// stream gets the UTF-8 bytes, on Windows too: they are what the Linux build
// writes, they hold every name, and current Windows tools and editors read
// them; the ANSI code page could hold neither. A stream the C runtime never
// had (a GUI program's) is written through its standard handle, which may
// be a console the program borrowed.
bool WriteUserText(FILE* stream, const std::string& text);

#ifdef _WIN32
// UTF-8 to UTF-16 and back. Malformed input turns into U+FFFD, as the
// system's own conversion does.
std::wstring WideFromUtf8(const std::string& text);
std::string Utf8FromWide(const wchar_t* text, size_t length);
// The same of a text that ends with a null (the system's names).
std::string Utf8FromWide(const wchar_t* text);
// What errno says of the last failed system call (GetLastError), for
// callers that make a wide call of their own.
int ErrnoOfLastError();
#endif
