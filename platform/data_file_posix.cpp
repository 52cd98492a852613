// The POSIX side of data_file.h: case-blind opening of the program's data
// files, so that "data/..." and "Data/..." both find one folder on a file
// system that tells case apart.
#include "platform/data_file.h"

#include <dirent.h>
#include <sys/stat.h>

// True when the two names are equal ignoring the case of ASCII letters only.
static bool EqualIgnoringAsciiCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b) {
        unsigned char ca = static_cast<unsigned char>(*a);
        unsigned char cb = static_cast<unsigned char>(*b);
        if (ca >= 'A' && ca <= 'Z') {
            ca = static_cast<unsigned char>(ca - 'A' + 'a');
        }
        if (cb >= 'A' && cb <= 'Z') {
            cb = static_cast<unsigned char>(cb - 'A' + 'a');
        }
        if (ca != cb) {
            return false;
        }
    }
    return *a == *b;
}

static bool PathExists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// The entry of folder that names component: the component itself when it
// exists as spelled, otherwise the case-blind match that sorts first (so the
// choice does not depend on the folder's listing order). Empty when none.
static std::string MatchComponent(const std::string& folder, const std::string& component)
{
    std::string prefix = folder.empty() ? std::string() : folder + "/";
    if (PathExists(prefix + component)) {
        return component;
    }
    DIR* listing = opendir(folder.empty() ? "." : folder.c_str());
    if (!listing) {
        return std::string();
    }
    std::string best;
    while (struct dirent* entry = readdir(listing)) {
        if (EqualIgnoringAsciiCase(entry->d_name, component.c_str()) &&
            (best.empty() || best.compare(entry->d_name) > 0)) {
            best = entry->d_name;
        }
    }
    closedir(listing);
    return best;
}

// Walks the relative name component by component, matching each one in the
// folder found so far.
std::string ResolveDataPath(const char* name)
{
    std::string exact(name);
    if (exact.empty() || exact[0] == '/' || PathExists(exact)) {
        return exact;
    }
    std::string resolved;
    size_t start = 0;
    while (start <= exact.size()) {
        size_t end = exact.find('/', start);
        if (end == std::string::npos) {
            end = exact.size();
        }
        std::string component = exact.substr(start, end - start);
        start = end + 1;
        if (component.empty()) {
            continue;
        }
        std::string match = component;
        if (component != "." && component != "..") {
            match = MatchComponent(resolved, component);
            if (match.empty()) {
                return exact;
            }
        }
        resolved = resolved.empty() ? match : resolved + "/" + match;
    }
    return resolved;
}

// Opens the name as spelled, and only when that fails the resolved one, so
// the usual case costs no look-up; a folder counts as a file that cannot be
// opened, since reading one fails only later and quietly.
FILE* OpenDataFile(const char* name, const char* mode)
{
    FILE* file = fopen(name, mode);
    if (!file) {
        file = fopen(ResolveDataPath(name).c_str(), mode);
    }
    if (!file) {
        return nullptr;
    }
    struct stat info;
    if (fstat(fileno(file), &info) != 0 || S_ISDIR(info.st_mode)) {
        fclose(file);
        return nullptr;
    }
    return file;
}
