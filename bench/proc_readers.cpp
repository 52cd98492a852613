// The /proc readers of the latency bench: a process's peak and own resident
// memory, the GL driver's code it has paged in, and the CPU time of all its threads.
#include "bench/proc_readers.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>

// A "Field:  N kB" line of a /proc file of the process, in KiB; -1 if absent.
static long ProcField(pid_t pid, const char* file, const char* field)
{
    std::string path = "/proc/" + std::to_string(pid) + "/" + file;
    FILE* stream = fopen(path.c_str(), "r");
    long value = -1;
    char line[256];
    size_t length = strlen(field);
    while (stream && fgets(line, sizeof line, stream)) {
        if (strncmp(line, field, length) == 0 && line[length] == ':') {
            value = atol(line + length + 1);
        }
    }
    if (stream) {
        fclose(stream);
    }
    return value;
}

long PeakResidentKiB(pid_t pid)
{
    return ProcField(pid, "status", "VmHWM");
}

// The part of the resident memory that is the process's own (heap, stacks,
// buffers), without the shared libraries' code it has paged in.
long AnonymousKiB(pid_t pid)
{
    return ProcField(pid, "smaps_rollup", "Anonymous");
}

// Whether a mapped file is part of the GL driver: Mesa's DRI driver and its
// LLVM (with what LLVM brings), and the GL dispatch libraries.
static bool IsDriverFile(const char* path)
{
    static const char* const parts[] = {"/dri/", "libLLVM", "libgallium", "libGLX", "libGL.so",
                                        "libglapi", "libGLdispatch", "libz3", "libdrm"};
    for (const char* part : parts) {
        if (strstr(path, part)) {
            return true;
        }
    }
    return false;
}

// Resident KiB of the GL driver's files: the code it has paged in so far.
long DriverCodeKiB(pid_t pid)
{
    std::string path = "/proc/" + std::to_string(pid) + "/smaps";
    FILE* stream = fopen(path.c_str(), "r");
    if (!stream) {
        return -1;
    }
    long total = 0;
    bool driver = false;
    char line[1024];
    while (fgets(line, sizeof line, stream)) {
        unsigned long from = 0;
        unsigned long to = 0;
        if (sscanf(line, "%lx-%lx ", &from, &to) == 2 && strchr(line, ' ')) {
            const char* file = strchr(line, '/');
            driver = file && IsDriverFile(file);
        } else if (driver && strncmp(line, "Rss:", 4) == 0) {
            total += atol(line + 4);
        }
    }
    fclose(stream);
    return total;
}

// CPU seconds all the process's threads have run so far (the scheduler's
// nanosecond count of each, not the coarse tick count).
double CpuSecondsOf(pid_t pid)
{
    std::string folder = "/proc/" + std::to_string(pid) + "/task";
    DIR* tasks = opendir(folder.c_str());
    if (!tasks) {
        return -1;
    }
    double total = 0;
    while (struct dirent* task = readdir(tasks)) {
        if (task->d_name[0] == '.') {
            continue;
        }
        FILE* stream = fopen((folder + "/" + task->d_name + "/schedstat").c_str(), "r");
        unsigned long long runNs = 0;
        if (stream && fscanf(stream, "%llu", &runNs) == 1) {
            total += double(runNs) / 1e9;
        }
        if (stream) {
            fclose(stream);
        }
    }
    closedir(tasks);
    return total;
}
