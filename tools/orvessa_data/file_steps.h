// The system calls a screen pair is written with, one function apiece, each
// asking the failure seam (InjectedFailure, seams/faults.h)
// by its name first, so that a test can refuse any one of them (or stop the
// writer there); the tool links the side that never fails. Each returns as
// the call would, errno set. Every Windows call of the writer is in here,
// and every name they take is UTF-8 (files/native_files.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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
// unlink: one name gone (a file's other names keep it).
bool RemoveFile(const char* path);

// The folder's writer lock, taken without waiting ("lock"): false with errno
// EWOULDBLOCK while another writer holds it, ENOENT when there is no such
// folder, another errno when the folder cannot be locked at all. The system
// drops it when the process ends, however it ends, and it leaves nothing in
// the folder: flock on the folder itself on Linux, a file deleted on close
// and shared with nobody on Windows.
bool TryWriterLock(const std::string& folder, intptr_t* lock);
void ReleaseWriterLock(intptr_t lock);
// Sleeps between tries of the lock.
void PauseBriefly(int milliseconds);

// Fresh random bytes for an import's tag (a clock-and-process mix when the
// system has none to give).
void MakeRandomBytes(unsigned char* bytes, size_t size);
// The longest name an entry of the folder may have, and how long a name is
// by that measure (bytes; UTF-16 units on Windows).
size_t LongestNameIn(const std::string& folder);
size_t NameLength(const std::string& name);
// The names in the folder (not . and ..), UTF-8 on Windows too; false
// when it cannot be listed.
bool ListFolder(const std::string& folder, std::vector<std::string>* names);
// True for a regular file itself, not a link to one.
bool IsPlainFile(const std::string& path);

// The signals that end the tool (Ctrl-C, kill, a closed terminal, a broken
// pipe, a limit) while a pair is written: they remove the writer's
// temporary files first and then end the tool as they would have (status
// 130, 143, 129, ...), and are held back over the steps that must not be
// cut, on whichever thread they arrive. Signals the tool was started
// ignoring stay ignored. On Linux, CatchEndingSignals blocks them in the
// calling thread, and so in every thread it starts later, and one thread of
// its own takes them: the tool calls it before it starts any other thread
// (the quantiser's), and again around each write; the calls nest, and the
// outermost RestoreEndingSignals gives the thread its mask back.
void CatchEndingSignals();
void RestoreEndingSignals();
// Holds them back until ReleaseEndingSignals: one that comes meanwhile
// acts then.
void HoldEndingSignals();
void ReleaseEndingSignals();
// Lets them act again while a temporary file is still open, where the
// system can remove an open file (not on Windows, where the hold lasts
// until ReleaseEndingSignals).
void ReleaseEndingSignalsWhileOpen();
// Names a temporary file for the signal's clean-up, in slot 0-2; false
// when the name is too long to keep. ForgetTemporary once it is renamed or gone.
bool RegisterTemporary(int slot, const std::string& path);
void ForgetTemporary(int slot);
// Makes a temporary file from pattern (ending in XXXXXX) and registers it
// in slot, the ending signals held until both are done: its descriptor,
// with its name in *path and the signals let act again while it is open
// (ReleaseEndingSignalsWhileOpen). -1 on failure, with *error the cause
// (ENAMETOOLONG when the name is too long to keep); then nothing remains
// and the signals are released.
int CreateRegisteredTemporary(const std::string& pattern, int slot, std::string* path, int* error);
