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
#include <unistd.h>

// The cores this process may run on (its affinity, as libgomp counts them).
static int CountAllowedCores()
{
    cpu_set_t cores;
    if (sched_getaffinity(0, sizeof cores, &cores) != 0) {
        return QUANTISER_THREADS;  // more cores than the set holds
    }
    return CPU_COUNT(&cores);
}

void LimitQuantiserThreads(char** argv)
{
    // Found only when libimagequant brought libgomp in with it.
    auto setThreads = reinterpret_cast<void (*)(int)>(dlsym(RTLD_DEFAULT, "omp_set_num_threads"));
    if (!setThreads) {
        return;
    }
    if (!getenv("OMP_NUM_THREADS")) {
        int threads = std::max(1, std::min(CountAllowedCores(), QUANTISER_THREADS));
        char count[16];
        snprintf(count, sizeof count, "%d", threads);
        setenv("OMP_NUM_THREADS", count, 1);
        setThreads(threads);
    }
    if (!getenv("OMP_WAIT_POLICY") && !getenv("GOMP_SPINCOUNT")) {
        // Once the policy is set, the program started again leaves it be.
        setenv("OMP_WAIT_POLICY", "passive", 1);
        execv("/proc/self/exe", argv);
    }
}

#else

void LimitQuantiserThreads(char**) {}

#endif
