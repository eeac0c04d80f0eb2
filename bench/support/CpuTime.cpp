/*
 * Measures CPU time, context switches and resident memory of the running process and its threads,
 * from getrusage, clock_gettime and the text files under /proc/self. Per-thread figures go through
 * readTaskFile, which gives an empty array when a file cannot be opened, so a thread that has
 * exited adds no time instead of raising an error. CPU and switch figures are running totals:
 * sample twice and subtract, as ThreadActivity::since does. No state is kept between calls.
 */
#include "CpuTime.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <cstring>
#include <ctime>
#include <sys/resource.h>
#include <unistd.h>
#include <utility>

namespace tavrin::bench {
namespace {

QString taskFile(pid_t thread, const char* what) {
    return QStringLiteral("/proc/self/task/%1/%2").arg(thread).arg(QLatin1String(what));
}

QByteArray readTaskFile(pid_t thread, const char* what) {
    QFile file(taskFile(thread, what));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

double processCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto toSeconds = [](const timeval& time) { return double(time.tv_sec) + double(time.tv_usec) / 1e6; };
    return toSeconds(usage.ru_utime) + toSeconds(usage.ru_stime);
}

double callingThreadCpuSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

std::set<pid_t> currentThreads() {
    std::set<pid_t> threads;
    for (const QString& name : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        threads.insert(static_cast<pid_t>(name.toInt()));
    }
    return threads;
}

double threadCpuSeconds(pid_t thread) {
    // Fields after the parenthesised name: state is the 3rd of the line, utime the 14th, stime the 15th.
    const QByteArray stat = readTaskFile(thread, "stat");
    // A thread's name may itself hold spaces or parentheses, so the fields are counted from the
    // last ')'.
    const qsizetype nameEnd = stat.lastIndexOf(')');
    if (nameEnd < 0) {
        return 0;
    }
    // Skipping the parenthesis and the space makes fields[0] the line's 3rd field, so the 14th and
    // 15th are at 11 and 12.
    const QList<QByteArray> fields = stat.mid(nameEnd + 2).split(' ');
    if (fields.size() < 13) {
        return 0;
    }
    const double ticks = double(fields[11].toLongLong() + fields[12].toLongLong());
    // At 100 ticks a second, 250 ticks give 2.5 s, and steps below 10 ms are lost.
    return ticks / double(::sysconf(_SC_CLK_TCK));
}

double namedThreadsCpuSeconds(const char* name) {
    double total = 0;
    for (const pid_t thread : currentThreads()) {
        // The kernel keeps at most 15 characters of a thread's name, so a longer one never
        // matches.
        if (readTaskFile(thread, "comm").trimmed() == name) {
            total += threadCpuSeconds(thread);
        }
    }
    return total;
}

pid_t callingThread() {
    return ::gettid();
}

// Takes the lowest new id when several threads have started, as the set is ordered, and 0 when
// none has.
pid_t threadStartedSince(const std::set<pid_t>& before) {
    for (const pid_t thread : currentThreads()) {
        if (!before.contains(thread)) {
            return thread;
        }
    }
    return 0;
}

ThreadActivity ThreadActivity::since(const ThreadActivity& earlier) const {
    return {cpuSeconds - earlier.cpuSeconds, voluntarySwitches - earlier.voluntarySwitches,
            involuntarySwitches - earlier.involuntarySwitches, runQueueSeconds - earlier.runQueueSeconds};
}

ThreadActivity threadActivity(pid_t thread) {
    ThreadActivity activity;
    // "nanoseconds on the CPU, nanoseconds waiting to run, timeslices": finer than the ticks of stat.
    const QList<QByteArray> scheduling = readTaskFile(thread, "schedstat").trimmed().split(' ');
    if (scheduling.size() >= 2) {
        activity.cpuSeconds = scheduling[0].toDouble() / 1e9;
        activity.runQueueSeconds = scheduling[1].toDouble() / 1e9;
    }
    const std::pair<const char*, double ThreadActivity::*> switches[] = {
        {"voluntary_ctxt_switches:", &ThreadActivity::voluntarySwitches},
        {"nonvoluntary_ctxt_switches:", &ThreadActivity::involuntarySwitches}};
    for (const QByteArray& line : readTaskFile(thread, "status").split('\n')) {
        for (const auto& [key, field] : switches) {
            // Matching at the line's start keeps the "voluntary" key from also taking the
            // "nonvoluntary" line.
            if (line.startsWith(key)) {
                activity.*field = line.mid(qsizetype(std::strlen(key))).trimmed().toDouble();
            }
        }
    }
    return activity;
}

double residentMiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            // The kernel reports kB: "VmRSS:   20480 kB" gives 20.
            return line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
        }
    }
    return 0;
}

} // namespace tavrin::bench
