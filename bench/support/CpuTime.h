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
// The calling thread's id, as /proc/self/task names it.
pid_t callingThread();
// The one thread of this process that is not in `before` (0 when there is none): the thread something
// started since `before` was taken.
pid_t threadStartedSince(const std::set<pid_t>& before);

// What one thread has done so far: its CPU, how often it left the CPU to wait (voluntary switches: it
// slept, in a system call or on a lock) or was taken off it (involuntary: preempted), and how long it
// was ready to run while another thread had its CPU.
struct ThreadActivity {
    double cpuSeconds = 0;
    double voluntarySwitches = 0;
    double involuntarySwitches = 0;
    double runQueueSeconds = 0;

    ThreadActivity since(const ThreadActivity& earlier) const;
};
// Zero once the thread has ended.
ThreadActivity threadActivity(pid_t thread);

// The process's resident memory now, in MiB; 0 when it cannot be read.
double residentMiB();

} // namespace tavrin::bench
