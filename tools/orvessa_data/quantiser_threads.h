// How many threads libimagequant's OpenMP runtime (libgomp, where Debian's
// libimagequant links it) starts for import, and how they wait: chosen for
// one 640 x 480 picture, not for the machine's core count.
#pragma once

// Threads for a 640 x 480 picture when the user names none: measured, more
// than four make import no faster and only cost CPU time.
constexpr int QUANTISER_THREADS = 4;

// Before import does anything: QUANTISER_THREADS threads (fewer when the
// process may run on fewer cores) unless the user set OMP_NUM_THREADS (a
// count above the cores is lowered to them), waiting passively unless the
// user set OMP_WAIT_POLICY or GOMP_SPINCOUNT, each with an 8 MiB stack
// where the stack limit gives less. The runtime reads its settings only
// when it loads, so this starts the program again (by its real path, argv
// as main got it) with them in its environment; where it cannot (started
// through the dynamic loader or under valgrind, or the start fails), the
// thread count alone is set and the threads spin as before. Without an
// OpenMP runtime (Windows, or a libimagequant built without it) it does
// nothing.
void LimitQuantiserThreads(char** argv);
