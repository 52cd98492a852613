// What /proc tells of a running process, for the latency bench's memory
// and CPU figures; each is -1 when the process or its file is gone.
#pragma once

#include <sys/types.h>

// The most memory it has held resident (VmHWM), in KiB.
long PeakResidentKiB(pid_t pid);
// The part of its resident memory that is its own (heap, stacks, buffers),
// without the shared libraries' code it has paged in, in KiB.
long AnonymousKiB(pid_t pid);
// Resident KiB of the GL driver's files (Mesa's DRI driver, LLVM and what
// it brings, the GL dispatch libraries): the driver code paged in so far.
long DriverCodeKiB(pid_t pid);
// CPU seconds all its threads have run so far (the scheduler's nanosecond
// count of each, not the coarse tick count).
double CpuSecondsOf(pid_t pid);
