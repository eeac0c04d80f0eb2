#pragma once

// CPU time of the process and of its threads, for benchmarks that report CPU per GiB or per frame, and
// the process's resident memory.

#include <set>
#include <sys/types.h>

namespace tavrin::bench {

// Seconds of CPU the whole process has used so far (user and system, every thread).
double processCpuSeconds();

// Seconds of CPU the calling thread has used so far.
double callingThreadCpuSeconds();

// The process's threads now.
std::set<pid_t> currentThreads();
// Seconds of CPU one thread of this process has used so far; 0 once it has ended.
double threadCpuSeconds(pid_t thread);
// The summed CPU of the threads whose name is `name`, those that still run.
double namedThreadsCpuSeconds(const char* name);

// The process's resident memory now, in MiB; 0 when it cannot be read.
double residentMiB();

} // namespace tavrin::bench
