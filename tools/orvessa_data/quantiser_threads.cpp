// libimagequant's OpenMP threads for import. By default libgomp starts a
// thread per core and lets each one spin for a while whenever it waits; on
// one 640 x 480 picture that burnt seven CPU seconds for a fifth of a
// second of work on a loaded 15-core machine. Four threads that sleep
// while they wait give the same bytes in less wall time than one thread,
// for a fifth more CPU time than it, on a quiet machine and on a busy one;
// more threads gain nothing, and spinning ones lose badly once the cores
// are taken.
#include "tools/orvessa_data/quantiser_threads.h"

#ifdef __linux__
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// The stack each quantiser thread gets where the stack limit would give less.
static const rlim_t QUANTISER_STACK_BYTES = 8u << 20;
static const char QUANTISER_STACK_SIZE[] = "8M";

// The cores this process may run on (its affinity, as libgomp counts them).
static int CountAllowedCores()
{
    cpu_set_t cores;
    if (sched_getaffinity(0, sizeof cores, &cores) != 0) {
        return QUANTISER_THREADS;  // more cores than the set holds
    }
    return CPU_COUNT(&cores);
}

// The file to start again: this program's own, by its real path, so the
// process keeps its name for ps, pgrep and killall. Empty where the
// running image is not this program: started through the dynamic loader
// (/lib64/ld-linux-x86-64.so.2 orvessa-data ...) or under valgrind, the
// image is the loader's or valgrind's, and starting that again with the
// tool's arguments would fail. A program file deleted since it started
// has no path: /proc/self/exe still names it.
static std::string ProgramToStartAgain()
{
    char path[4096];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    Dl_info own = {};
    struct stat image, program;
    if (length <= 0 || !dladdr(reinterpret_cast<void*>(&CountAllowedCores), &own) || !own.dli_fname ||
        stat("/proc/self/exe", &image) != 0 || stat(own.dli_fname, &program) != 0 ||
        image.st_dev != program.st_dev || image.st_ino != program.st_ino) {
        return std::string();
    }
    path[length] = '\0';
    std::string real = path;
    const std::string deleted = " (deleted)";
    if (real.size() > deleted.size() && real.compare(real.size() - deleted.size(), deleted.size(), deleted) == 0) {
        return "/proc/self/exe";
    }
    return real;
}

void LimitQuantiserThreads(char** argv)
{
    // Found only when libimagequant brought libgomp in with it.
    auto setThreads = reinterpret_cast<void (*)(int)>(dlsym(RTLD_DEFAULT, "omp_set_num_threads"));
    if (!setThreads) {
        return;
    }
    int cores = CountAllowedCores();
    const char* asked = getenv("OMP_NUM_THREADS");
    // A user's count above the cores the process may use gains nothing,
    // and one in the hundreds is more threads than the system gives (the
    // runtime then crashes): lowered to the cores.
    char* end = nullptr;
    long askedThreads = asked ? strtol(asked, &end, 10) : 0;
    bool plainCount = asked && end != asked && *end == '\0';
    if (!asked || (plainCount && askedThreads > cores)) {
        int threads = asked ? std::max(1, cores) : std::max(1, std::min(cores, QUANTISER_THREADS));
        char count[16];
        snprintf(count, sizeof count, "%d", threads);
        setenv("OMP_NUM_THREADS", count, 1);
        setThreads(threads);
    }
    // The runtime's threads take the stack size the stack limit gives; a
    // small limit (ulimit -s 64) is too little for the quantiser.
    struct rlimit stack;
    if (!getenv("OMP_STACKSIZE") && !getenv("GOMP_STACKSIZE") && getrlimit(RLIMIT_STACK, &stack) == 0 &&
        stack.rlim_cur != RLIM_INFINITY && stack.rlim_cur < QUANTISER_STACK_BYTES) {
        setenv("OMP_STACKSIZE", QUANTISER_STACK_SIZE, 1);
    }
    if (!getenv("OMP_WAIT_POLICY") && !getenv("GOMP_SPINCOUNT")) {
        std::string program = ProgramToStartAgain();
        if (program.empty()) {
            return;
        }
        // Once the policy is set, the program started again leaves it be.
        setenv("OMP_WAIT_POLICY", "passive", 1);
        execv(program.c_str(), argv);
        unsetenv("OMP_WAIT_POLICY");
    }
}

#else

void LimitQuantiserThreads(char**) {}

#endif
