// Writing the screen pair through temporary files and two renames, and
// reading it back with the program's data-file rules.
#include "tools/orvessa_data/screen_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "tools/orvessa_data/data_tool.h"
#include "tools/orvessa_data/file_steps.h"
#include "tools/orvessa_data/input_file.h"
#include "files/data_file.h"
#include "screen/screen_buffer.h"

namespace {

// The names one write works with: the two targets, their temporary files,
// and the old index file kept under another name until the pair is in place.
struct PairPaths {
    std::string folder;
    std::string indexFile;
    std::string colourMapFile;
    std::string indexTemp;
    std::string colourMapTemp;
    std::string indexBackup;
};

}  // namespace

// The folder part of BASE ("." for a bare name) and the name in it.
static void SplitBase(const std::string& base, std::string* folder, std::string* name)
{
#ifdef _WIN32
    // Either slash separates folders on Windows: data\taverne as data/taverne.
    size_t slash = base.find_last_of("/\\");
#else
    size_t slash = base.find_last_of('/');
#endif
    *folder = slash == std::string::npos ? "." : slash == 0 ? "/" : base.substr(0, slash);
    *name = slash == std::string::npos ? base : base.substr(slash + 1);
}

// A new temporary file beside the target, holding data, on the disk and
// closed; its path in *path. On failure nothing of it remains.
static bool WriteTemporary(const std::string& folder, const std::string& name, const unsigned char* data,
                           size_t size, std::string* path, std::string* problem)
{
    std::string pattern = folder + "/." + name + ".XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    int descriptor = CreateTemporaryFile(buffer.data());
    if (descriptor < 0) {
        *problem = "cannot write into the folder " + folder + " (" + strerror(errno) + ")";
        return false;
    }
    *path = buffer.data();
    bool written =
        SetNewFileMode(descriptor) && WriteWholly(descriptor, data, size) && FlushToDisk(descriptor);
    int writeError = errno;
    bool closed = CloseFile(descriptor);
    if (!written || !closed) {
        // The temporary's name means nothing to the user once it is gone.
        *problem = "cannot write the new " + folder + "/" + name + " (" +
                   strerror(written ? errno : writeError) + "); nothing was replaced";
        unlink(path->c_str());
        path->clear();
        return false;
    }
    return true;
}

// The targets may be missing or regular files; a folder or device of that
// name would make a rename fail half-way, so it is refused before anything is written.
static bool CheckTarget(const std::string& path, std::string* subject, std::string* problem)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode)) {
        return true;
    }
    *subject = path;
    *problem = "is not a regular file; nothing was written";
    return false;
}

// Removes whatever temporary files one write still has.
static void RemoveTemporaries(const PairPaths& paths)
{
    for (const std::string* path : {&paths.indexTemp, &paths.colourMapTemp, &paths.indexBackup}) {
        if (!path->empty()) {
            unlink(path->c_str());
        }
    }
}

// The two renames, back to back and in the order the program reads the
// pair, with nothing between them (both files are complete and closed
// before the first). Only a decode that opens the new index file in the
// microseconds before the second rename, and the colour map before it too,
// pairs new indices with the old colours, until its next decode. A second
// rename that fails puts the old index file back.
static bool RenamePair(PairPaths* paths, bool hadIndexFile, std::string* problem)
{
    if (!MoveIntoPlace(paths->indexTemp.c_str(), paths->indexFile.c_str())) {
        *problem = "cannot replace " + paths->indexFile + " (" + strerror(errno) + ")";
        return false;
    }
    paths->indexTemp.clear();
    if (!MoveIntoPlace(paths->colourMapTemp.c_str(), paths->colourMapFile.c_str())) {
        *problem = "cannot replace " + paths->colourMapFile + " (" + strerror(errno) + ")";
        if (!paths->indexBackup.empty() &&
            MoveIntoPlace(paths->indexBackup.c_str(), paths->indexFile.c_str())) {
            paths->indexBackup.clear();
        } else if (!hadIndexFile) {
            unlink(paths->indexFile.c_str());
        }
        return false;
    }
    return true;
}

// Refuses what would make a rename fail, writes both temporaries, then renames them in.
bool WriteScreenFiles(const std::string& base, const unsigned char* indices, const unsigned char* colourMap,
                      std::string* subject, std::string* problem)
{
    PairPaths paths;
    std::string name;
    SplitBase(base, &paths.folder, &name);
    struct stat info;
    *subject = base;
    if (name.empty() || name == "." || name == ".." ||
        (stat(base.c_str(), &info) == 0 && S_ISDIR(info.st_mode))) {
        *problem = "names a folder; BASE is the pair's name without its extension, e.g. data/taverne";
        return false;
    }
    paths.indexFile = base + ".chk";
    paths.colourMapFile = base + ".cma";
    if (!CheckTarget(paths.indexFile, subject, problem) ||
        !CheckTarget(paths.colourMapFile, subject, problem)) {
        return false;
    }
    bool written =
        WriteTemporary(paths.folder, name + ".chk", indices, SCREEN_PIXELS, &paths.indexTemp, problem) &&
        WriteTemporary(paths.folder, name + ".cma", colourMap, COLOUR_MAP_BYTES, &paths.colourMapTemp,
                       problem);
    bool hadIndexFile = stat(paths.indexFile.c_str(), &info) == 0;
    if (written && hadIndexFile) {
        // A second name for the old index file, so a failed second rename
        // can undo the first. Without hard links the undo is not possible,
        // and the checks above are what keeps the second rename from failing.
        paths.indexBackup = paths.indexTemp + "-old";
        if (!LinkFile(paths.indexFile.c_str(), paths.indexBackup.c_str())) {
            paths.indexBackup.clear();
        }
    }
    bool done = written && RenamePair(&paths, hadIndexFile, problem);
    RemoveTemporaries(paths);
    return done;
}

// One file of the pair into buffer by the decoder's rules; what it lacked
// is said in *notes. The program opens only regular files, without waiting,
// and reads no more than the size; a folder, FIFO or device there is read
// as zeros, and said to be what it is.
static void ReadOneFile(const std::string& path, unsigned char* buffer, size_t size, std::string* notes)
{
    size_t got = 0;
    FILE* file = OpenDataFile(path.c_str(), "rb");
    if (file) {
        got = fread(buffer, 1, size, file);
        fclose(file);
    }
    memset(buffer + got, 0, size - got);
    struct stat info;
    std::string found = ResolveDataPath(path.c_str());
    std::string zeros = GroupDigits(size) + " zero bytes as the program does\n";
    if (stat(found.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        *notes += "orvessa-data: " + path + ": not a regular file (" + DescribeFileKind(info.st_mode) +
                  "), read as " + zeros;
    } else if (!file) {
        *notes += "orvessa-data: " + path + ": cannot be opened, read as " + zeros;
    } else if (got < size) {
        *notes += "orvessa-data: " + path + ": " + GroupDigits(got) + " of " + GroupDigits(size) +
                  " bytes, the rest read as zeros as the program does\n";
    }
}

// Index file first, as the program reads them.
void ReadScreenFiles(const std::string& base, unsigned char* indices, unsigned char* colourMap,
                     std::string* notes)
{
    ReadOneFile(base + ".chk", indices, SCREEN_PIXELS, notes);
    ReadOneFile(base + ".cma", colourMap, COLOUR_MAP_BYTES, notes);
}
