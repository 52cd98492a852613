// Writing the screen pair through temporary files and two renames, one
// writer of a folder at a time, and reading it back as the program does.
#include "tools/orvessa_data/pair_files.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "screen/screen_pair.h"

#include "tools/orvessa_data/data_tool.h"
#include "tools/orvessa_data/file_steps.h"
#include "tools/orvessa_data/input_file.h"
#include "files/data_file.h"
#include "files/native_files.h"
#include "screen/screen_buffer.h"

namespace {

// The names one write works with: the two targets, their temporary files,
// the old index file kept under another name until the pair is in place,
// and the beginnings every temporary name of this BASE has.
struct PairPaths {
    std::string folder;
    std::string name;
    std::string indexFile;
    std::string colourMapFile;
    std::string indexStem;
    std::string colourMapStem;
    std::string indexTemp;
    std::string colourMapTemp;
    std::string indexBackup;
};

// The slots of the signal's clean-up (file_steps.h).
enum { INDEX_SLOT, COLOUR_MAP_SLOT, BACKUP_SLOT };

}  // namespace

// How long an import waits for another one writing into the same folder:
// a pair takes milliseconds, a slow disk's flush some seconds.
constexpr int LOCK_WAIT_MS = 5000;
constexpr int LOCK_RETRY_MS = 2;

// What mkstemp puts in place of XXXXXX, and what the backup adds. Every
// temporary name carries the marker, which no user's file has: the
// clean-up of a killed import's files knows them by it. Names of earlier
// versions had none (".taverne.chk.AbC123"); a user's ".taverne.chk.backup"
// has that shape too, so such a name is only taken for a leftover when the
// file is exactly what import writes, trailer and all.
constexpr size_t UNIQUE_CHARACTERS = 6;
constexpr char BACKUP_SUFFIX[] = "-old";
constexpr char TEMPORARY_MARKER[] = "orvessa-import-";

// FNV-1a of the name, eight hex digits: what keeps a shortened temporary
// name this BASE's own.
static std::string NameHash(const std::string& name)
{
    uint32_t hash = 2166136261u;
    for (unsigned char byte : name) {
        hash = (hash ^ byte) * 16777619u;
    }
    char text[9];
    snprintf(text, sizeof text, "%08x", unsigned(hash));
    return text;
}

// What every temporary name of NAME.extension begins with: ".NAME.chk.",
// or, when that and the longest ending would not fit the folder's names,
// as much of NAME as fits (cut between characters) with a hash of all of it.
static std::string TemporaryStem(const std::string& name, const char* extension, size_t longest)
{
    size_t ending = UNIQUE_CHARACTERS + strlen(BACKUP_SUFFIX);
    std::string stem = "." + name + "." + extension + "." + TEMPORARY_MARKER;
    if (NameLength(stem) + ending <= longest) {
        return stem;
    }
    std::string tail = "~" + NameHash(name) + "." + extension + "." + TEMPORARY_MARKER;
    std::string prefix = name;
    while (!prefix.empty() && NameLength("." + prefix + tail) + ending > longest) {
        while (!prefix.empty() && (static_cast<unsigned char>(prefix.back()) & 0xC0) == 0x80) {
            prefix.pop_back();
        }
        if (!prefix.empty()) {
            prefix.pop_back();
        }
    }
    return "." + prefix + tail;
}

// True for a name mkstemp made from the stem, or its backup.
static bool IsTemporaryOf(const std::string& entry, const std::string& stem)
{
    if (entry.compare(0, stem.size(), stem) != 0) {
        return false;
    }
    std::string unique = entry.substr(stem.size());
    size_t suffix = strlen(BACKUP_SUFFIX);
    if (unique.size() == UNIQUE_CHARACTERS + suffix &&
        unique.compare(UNIQUE_CHARACTERS, suffix, BACKUP_SUFFIX) == 0) {
        unique.resize(UNIQUE_CHARACTERS);
    }
    if (unique.size() != UNIQUE_CHARACTERS) {
        return false;
    }
    for (char c : unique) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) {
            return false;
        }
    }
    return true;
}

// The stem an earlier version gave the same temporary files: without the marker.
static std::string UnmarkedStem(const std::string& stem)
{
    return stem.substr(0, stem.size() - strlen(TEMPORARY_MARKER));
}

// True when the file is exactly an index file (or colour map) as import
// writes it: what an earlier version's temporary file holds.
static bool HoldsImportedFile(const std::string& path, bool indexFile)
{
    FILE* file = OpenNativeStream(path.c_str(), "rb");
    if (!file) {
        return false;
    }
    std::vector<unsigned char> bytes(INDEX_FILE_READ_BYTES + 1);
    size_t got = fread(bytes.data(), 1, bytes.size(), file);
    fclose(file);
    return IsWholeImportedFile(bytes.data(), got, indexFile);
}

// With the folder's lock held no other import is writing this BASE, so
// any temporary file of it is one a killed import (SIGKILL, a power cut)
// left: removed, and nothing else.
static void RemoveLeftovers(const PairPaths& paths)
{
    std::vector<std::string> names;
    if (!ListFolder(paths.folder, &names)) {
        return;
    }
    for (const std::string& entry : names) {
        std::string path = NameInFolder(paths.folder, entry);
        bool marked = IsTemporaryOf(entry, paths.indexStem) || IsTemporaryOf(entry, paths.colourMapStem);
        bool unmarkedIndex = IsTemporaryOf(entry, UnmarkedStem(paths.indexStem));
        bool unmarkedColourMap = IsTemporaryOf(entry, UnmarkedStem(paths.colourMapStem));
        if (!IsPlainFile(path)) {
            continue;
        }
        if (marked || ((unmarkedIndex || unmarkedColourMap) && HoldsImportedFile(path, unmarkedIndex))) {
            RemoveFile(path.c_str());
        }
    }
}

// Waits for the folder's writer lock. False with the message when the
// folder is missing, cannot be locked, or another import keeps it too long.
static bool TakeFolderLock(const std::string& folder, intptr_t* lock, bool* locked, std::string* problem)
{
    *locked = false;
    // The give-up is clock time: a loaded machine or a slack timer makes
    // each pause longer than asked for.
    auto start = std::chrono::steady_clock::now();
    for (;;) {
        if (TryWriterLock(folder, lock)) {
            *locked = true;
            return true;
        }
        if (errno == ENOENT || errno == ENOTDIR) {
            *problem = "cannot write into the folder " + folder + " (" + strerror(errno) + ")";
            return false;
        }
        // Written unlocked, two imports could interleave their renames: a
        // folder that cannot be locked is refused, saying what would help.
        if (errno != EWOULDBLOCK) {
            int error = errno;
            *problem = "cannot lock the folder " + folder + " against other imports (" + strerror(error) + ")" +
                       (error == EACCES ? "; import must be able to read the folder as well as write into it"
                                        : "") +
                       "; nothing was written";
            return false;
        }
        auto waited = std::chrono::steady_clock::now() - start;
        if (waited >= std::chrono::milliseconds(LOCK_WAIT_MS)) {
            *problem = "the folder " + folder +
                       " is busy: another orvessa-data import has been writing into it for " +
                       std::to_string(LOCK_WAIT_MS / 1000) + " seconds; nothing was written";
            return false;
        }
        PauseBriefly(LOCK_RETRY_MS);
    }
}

// Removes one temporary file and takes it off the signal's list.
static void RemoveTemporary(int slot, std::string* path)
{
    if (!path->empty()) {
        RemoveFile(path->c_str());
        ForgetTemporary(slot);
        path->clear();
    }
}

// A new temporary file beside the target, holding the picture's bytes and
// the trailer, on the disk and closed; its path in *path. On failure
// nothing of it remains. A signal meanwhile removes it.
static bool WriteTemporary(const PairPaths& paths, const std::string& stem, int slot, const unsigned char* data,
                           size_t size, const unsigned char* trailer, size_t trailerSize, std::string* path,
                           std::string* subject, std::string* problem)
{
    std::string target = ShownName(NameInFolder(paths.folder, paths.name + (slot == INDEX_SLOT ? ".chk" : ".cma")));
    int error = 0;
    int descriptor = CreateRegisteredTemporary(NameInFolder(paths.folder, stem + "XXXXXX"), slot, path, &error);
    if (descriptor < 0) {
        if (error == ENAMETOOLONG) {
            *subject = target;
            *problem = std::string("cannot be written (") + strerror(error) + "); nothing was written";
        } else {
            *problem = "cannot write into the folder " + paths.folder + " (" + strerror(error) + ")";
        }
        return false;
    }
    bool written = SetNewFileMode(descriptor) && WriteWholly(descriptor, data, size) &&
                   WriteWholly(descriptor, trailer, trailerSize) && FlushToDisk(descriptor);
    int writeError = errno;
    bool closed = CloseFile(descriptor);
    int closeError = errno;
    ReleaseEndingSignals();
    if (!written || !closed) {
        // The temporary's name means nothing to the user once it is gone.
        *problem = "cannot write the new " + target + " (" + strerror(written ? closeError : writeError) +
                   "); nothing was replaced";
        RemoveTemporary(slot, path);
        return false;
    }
    return true;
}

// The targets may be missing or regular files; a folder or device of that
// name would make a rename fail half-way, so it is refused before anything is written.
static bool CheckTarget(const std::string& path, std::string* subject, std::string* problem)
{
    NativeFileStatus info;
    if (StatNativePath(path.c_str(), &info) != 0) {
        return true;
    }
    *subject = path;
    if (!S_ISREG(info.st_mode)) {
        *problem = "is not a regular file; nothing was written";
        return false;
    }
#ifdef _WIN32
    // Windows replaces no read-only file, and the old index file's second
    // name (the undo) shares the attribute, so it could not be removed.
    if (!(info.st_mode & _S_IWRITE)) {
        *problem = "is read-only; nothing was written (attrib -r " + ShownName(path) +
                   " lets import replace it)";
        return false;
    }
#endif
    return true;
}

// The two renames, back to back, index file first (both files are
// complete and closed before the first). A reader that meets the new
// index file beside the old colour map uses the new one's own copy of its
// colours (screen_pair.cpp). A second rename that fails puts the old
// index file back.
static bool RenamePair(PairPaths* paths, bool hadIndexFile, std::string* problem)
{
    if (!MoveIntoPlace(paths->indexTemp.c_str(), paths->indexFile.c_str())) {
        *problem = "cannot replace " + paths->indexFile + " (" + strerror(errno) + ")";
        return false;
    }
    paths->indexTemp.clear();
    ForgetTemporary(INDEX_SLOT);
    if (!MoveIntoPlace(paths->colourMapTemp.c_str(), paths->colourMapFile.c_str())) {
        *problem = "cannot replace " + paths->colourMapFile + " (" + strerror(errno) + ")";
        if (!paths->indexBackup.empty() &&
            MoveIntoPlace(paths->indexBackup.c_str(), paths->indexFile.c_str())) {
            paths->indexBackup.clear();
            ForgetTemporary(BACKUP_SLOT);
        } else if (!hadIndexFile) {
            RemoveFile(paths->indexFile.c_str());
        } else {
            // The old index file could not be put back: what is where, as
            // check will find it (the new index file carries its colours).
            *problem += "; " + paths->indexFile + " is the new picture already, which orvessa shows in its own "
                        "colours, and " + paths->colourMapFile + " is still the old colour map: import again";
        }
        return false;
    }
    paths->colourMapTemp.clear();
    ForgetTemporary(COLOUR_MAP_SLOT);
    return true;
}

// The largest old index file copied for the undo; a bigger one (not a
// screen of the program's) goes without.
constexpr size_t LARGEST_COPIED_INDEX_FILE = size_t(64) << 20;

// A copy of the old index file under the backup's name, on the disk;
// false, with nothing left of it, when it cannot be made.
static bool CopyIndexFile(const std::string& from, const std::string& to)
{
    FILE* source = OpenNativeStream(from.c_str(), "rb");
    if (!source) {
        return false;
    }
    std::vector<unsigned char> bytes;
    unsigned char chunk[65536];
    size_t got = 0;
    while (bytes.size() <= LARGEST_COPIED_INDEX_FILE && (got = fread(chunk, 1, sizeof chunk, source)) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    bool whole = !ferror(source) && bytes.size() <= LARGEST_COPIED_INDEX_FILE;
    fclose(source);
    got = bytes.size();
    int flags = O_WRONLY | O_CREAT | O_EXCL;
#ifdef _WIN32
    flags |= O_BINARY;
#endif
    int descriptor = whole ? OpenNativeDescriptor(to.c_str(), flags, 0600) : -1;
    if (descriptor < 0) {
        return false;
    }
    bool copied = WriteWholly(descriptor, bytes.data(), got) && FlushToDisk(descriptor);
    copied = CloseFile(descriptor) && copied;
    if (!copied) {
        RemoveFile(to.c_str());
    }
    return copied;
}

// The step no signal may cut: from two complete temporary files to both
// renamed in, or the old pair back, with no temporary file left.
static bool ReplacePair(PairPaths* paths, std::string* problem)
{
    HoldEndingSignals();
    NativeFileStatus info;
    bool hadIndexFile = StatNativePath(paths->indexFile.c_str(), &info) == 0;
    if (hadIndexFile) {
        // A second name for the old index file, so a failed second rename
        // can undo the first; where the file system has no hard links, a
        // copy of it.
        paths->indexBackup = paths->indexTemp + BACKUP_SUFFIX;
        if (!RegisterTemporary(BACKUP_SLOT, paths->indexBackup) ||
            (!LinkFile(paths->indexFile.c_str(), paths->indexBackup.c_str()) &&
             !CopyIndexFile(paths->indexFile, paths->indexBackup))) {
            ForgetTemporary(BACKUP_SLOT);
            paths->indexBackup.clear();
        }
    }
    bool done = RenamePair(paths, hadIndexFile, problem);
    RemoveTemporary(INDEX_SLOT, &paths->indexTemp);
    RemoveTemporary(COLOUR_MAP_SLOT, &paths->colourMapTemp);
    RemoveTemporary(BACKUP_SLOT, &paths->indexBackup);
    ReleaseEndingSignals();
    return done;
}

// The file of the pair that the program's case-blind lookup opens, where
// one of another spelling is there in BASE's folder (RESIDENZ.CHK for
// data/residenz): replaced under its own name, so that the program shows
// the import and no twin it never reads is added beside it.
static std::string TargetAsTheProgramFindsIt(const PairPaths& paths, const std::string& path)
{
    std::string found = ResolveDataPath(path.c_str());
    std::string folder, name;
    SplitPath(found, &folder, &name);
    NativeFileStatus info;
    if (found != path && folder == paths.folder && StatNativePath(found.c_str(), &info) == 0) {
        return found;
    }
    return path;
}

// The names of the write; false with the message for a BASE that cannot be a pair's.
static bool NamePair(const std::string& base, PairPaths* paths, std::string* subject, std::string* problem)
{
    SplitPath(base, &paths->folder, &paths->name);
    NativeFileStatus info;
    *subject = base;
    if (paths->name.empty() || paths->name == "." || paths->name == ".." ||
        (StatNativePath(base.c_str(), &info) == 0 && S_ISDIR(info.st_mode))) {
        *problem = "names a folder; BASE is the pair's name without its extension, e.g. data/taverne";
        return false;
    }
#ifdef _WIN32
    // Windows opens its devices under these names in every folder, and
    // takes "name:more" for a hidden stream of the file "name" that no
    // program shows: the pair would be written where orvessa never looks.
    if (IsWindowsDeviceName(paths->name + ".chk")) {
        *problem = "is a name Windows keeps for a device (CON, PRN, AUX, NUL, COM1-9, LPT1-9) in every "
                   "folder; give the pair another name, e.g. data/taverne";
        return false;
    }
    // A drive's colon ("C:taverne", that drive's current folder) is not one.
    bool drive = LastSeparatorIn(base) == std::string::npos && base.size() >= 2 &&
                 isalpha(static_cast<unsigned char>(base[0])) && base[1] == ':';
    if (paths->name.find(':', drive ? 2 : 0) != std::string::npos) {
        *problem = "holds ':', which Windows takes for a hidden stream of a file that no program shows; "
                   "give the pair a name without it, e.g. data/taverne";
        return false;
    }
#endif
    paths->indexFile = TargetAsTheProgramFindsIt(*paths, base + ".chk");
    paths->colourMapFile = TargetAsTheProgramFindsIt(*paths, base + ".cma");
    size_t longest = LongestNameIn(paths->folder);
    if (NameLength(paths->name + ".chk") > longest) {
        *subject = paths->indexFile;
        *problem = std::string("cannot be written (") + strerror(ENAMETOOLONG) + "; at most " +
                   std::to_string(longest) + " in this folder); nothing was written";
        return false;
    }
    paths->indexStem = TemporaryStem(paths->name, "chk", longest);
    paths->colourMapStem = TemporaryStem(paths->name, "cma", longest);
    return CheckTarget(paths->indexFile, subject, problem) && CheckTarget(paths->colourMapFile, subject, problem);
}

// Both files of one import, each with its trailer: the same new tag, and
// in the index file the colour map and the fingerprint of the colour map
// file it replaces (read under the lock, so no other import changes it).
static bool WriteBothTemporaries(PairPaths* paths, const unsigned char* indices, const unsigned char* colourMap,
                                 std::string* subject, std::string* problem)
{
    unsigned char tag[PAIR_TAG_BYTES];
    unsigned char indexTrailer[INDEX_TRAILER_BYTES], colourMapTrailer[COLOUR_MAP_TRAILER_BYTES];
    MakeRandomBytes(tag, sizeof tag);
    MakeIndexTrailer(tag, FingerprintColourMapFileNamed(paths->colourMapFile.c_str()), colourMap, indexTrailer);
    MakeColourMapTrailer(tag, colourMapTrailer);
    return WriteTemporary(*paths, paths->indexStem, INDEX_SLOT, indices, SCREEN_PIXELS, indexTrailer,
                          sizeof indexTrailer, &paths->indexTemp, subject, problem) &&
           WriteTemporary(*paths, paths->colourMapStem, COLOUR_MAP_SLOT, colourMap, COLOUR_MAP_BYTES,
                          colourMapTrailer, sizeof colourMapTrailer, &paths->colourMapTemp, subject, problem);
}

// Refuses what would make a rename fail, waits its turn in the folder,
// clears what killed imports left, writes both temporaries, then renames them in.
bool ReplaceScreenPair(const std::string& base, const unsigned char* indices, const unsigned char* colourMap,
                      std::string* subject, std::string* problem)
{
    PairPaths paths;
    if (!NamePair(base, &paths, subject, problem)) {
        return false;
    }
    intptr_t lock = 0;
    bool locked = false;
    if (!TakeFolderLock(paths.folder, &lock, &locked, problem)) {
        return false;
    }
    if (locked) {
        RemoveLeftovers(paths);
    }
    CatchEndingSignals();
    bool done = WriteBothTemporaries(&paths, indices, colourMap, subject, problem) && ReplacePair(&paths, problem);
    RemoveTemporary(INDEX_SLOT, &paths.indexTemp);
    RestoreEndingSignals();
    if (locked) {
        ReleaseWriterLock(lock);
    }
    return done;
}

// Says what the program makes of one file of the pair that it could not
// read whole; instead is what it uses in place of the missing bytes.
static void NoteFile(const std::string& path, bool opened, size_t got, size_t size, const std::string& instead,
                     std::string* notes)
{
    NativeFileStatus info;
    std::string found = ResolveDataPath(path.c_str());
    if (StatNativePath(found.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        *notes += "orvessa-data: " + path + ": not a regular file (" + DescribeFileKind(info.st_mode) + "), " +
                  instead + "\n";
    } else if (!opened) {
        *notes += "orvessa-data: " + path + ": cannot be opened, " + instead + "\n";
    } else if (got < size) {
        *notes += "orvessa-data: " + path + ": " + GroupDigits(got) + " of " + GroupDigits(size) +
                  " bytes, the rest read as zeros as the program does\n";
    }
}

// Both files as the program reads them (screen_pair.h), with a line for
// each that is not whole or not used.
void ReadScreenPairFiles(const std::string& base, unsigned char* indices, unsigned char* colourMap,
                     std::string* notes)
{
    std::string indexName = base + ".chk", colourMapName = base + ".cma";
    std::vector<unsigned char> indexFile(INDEX_FILE_READ_BYTES), colourMapFile(COLOUR_MAP_FILE_READ_BYTES);
    ScreenPairRead read;
    ReadScreenPair(indexName.c_str(), colourMapName.c_str(), indexFile.data(), colourMapFile.data(), &read);
    memcpy(indices, indexFile.data(), SCREEN_PIXELS);
    memcpy(colourMap, colourMapFile.data(), COLOUR_MAP_BYTES);
    auto zeros = [](size_t size) { return "read as " + GroupDigits(size) + " zero bytes as the program does"; };
    NoteFile(indexName, read.indexOpened, read.indexBytes, SCREEN_PIXELS, zeros(SCREEN_PIXELS), notes);
    if (!read.coloursFromIndexFile) {
        NoteFile(colourMapName, read.colourMapOpened, read.colourMapBytes, COLOUR_MAP_BYTES,
                 zeros(COLOUR_MAP_BYTES), notes);
    }
    std::string carried = "the colours " + indexName + " carries are used, as the program does";
    if (read.coloursFromIndexFile && read.colourMapOpened) {
        *notes += "orvessa-data: " + colourMapName + ": not the colour map imported with " + indexName +
                  " (an import was cut short or is under way); " + carried + "\n";
    } else if (read.coloursFromIndexFile) {
        NoteFile(colourMapName, false, 0, COLOUR_MAP_BYTES, carried, notes);
    }
    if (!read.indexTagged && read.colourMapTagged) {
        *notes += "orvessa-data: " + colourMapName + ": imported with another index file than " + indexName +
                  "; both are used as they are, as the program does\n";
    }
}
