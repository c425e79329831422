#include "cores.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sched.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace pubserver {

namespace {
std::atomic<unsigned> busyThreads{0};
} // namespace

BusyCore::BusyCore()
{
    busyThreads.fetch_add(1, std::memory_order_relaxed);
}
BusyCore::~BusyCore()
{
    busyThreads.fetch_sub(1, std::memory_order_relaxed);
}
unsigned BusyCore::count()
{
    return busyThreads.load(std::memory_order_relaxed);
}

unsigned usableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return unsigned(CPU_COUNT(&set));
    return std::max(std::thread::hardware_concurrency(), 1u);
}

namespace {
// Processor time of the cores this process may run on, and of this process, in clock ticks.
struct CpuTimes
{
    std::chrono::steady_clock::time_point at;
    std::uint64_t busy = 0; // all processes, on our cores
    std::uint64_t own = 0; // this process
    bool ok = false;
};

CpuTimes readCpuTimes()
{
    CpuTimes t;
    t.at = std::chrono::steady_clock::now();
    cpu_set_t set;
    CPU_ZERO(&set);
    const bool masked = sched_getaffinity(0, sizeof set, &set) == 0;
    std::FILE *stat = std::fopen("/proc/stat", "r");
    if (!stat) return t;
    char line[512];
    while (std::fgets(line, sizeof line, stat)) {
        int cpu = -1;
        unsigned long long user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0, steal = 0;
        if (std::sscanf(line, "cpu%d %llu %llu %llu %llu %llu %llu %llu %llu", &cpu, &user, &nice, &system, &idle,
                        &iowait, &irq, &softirq, &steal)
            != 9)
            continue;
        if (masked && (cpu < 0 || cpu >= CPU_SETSIZE || !CPU_ISSET(cpu, &set))) continue;
        t.busy += user + nice + system + irq + softirq + steal;
    }
    std::fclose(stat);
    std::FILE *self = std::fopen("/proc/self/stat", "r");
    if (!self) return t;
    char buffer[1024];
    const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, self);
    std::fclose(self);
    buffer[n] = 0;
    // After the command's closing parenthesis: state is field 3, utime and stime 14 and 15.
    const char *rest = std::strrchr(buffer, ')');
    unsigned long long utime = 0, stime = 0;
    if (rest && std::sscanf(rest + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) == 2) {
        t.own = utime + stime;
        t.ok = true;
    }
    return t;
}

// The cores other processes kept busy over the last fifth of a second, sampled on a thread
// of its own from the first question on (a window between requests could span minutes).
class CpuWatch
{
public:
    static CpuWatch &instance()
    {
        // Never destroyed: its thread runs until the process ends.
        static CpuWatch *watch = new CpuWatch;
        return *watch;
    }

    double othersBusyCores()
    {
        std::lock_guard lock(mutex_);
        if (!before_.ok || !last_.ok || last_.busy < before_.busy) return 0;
        const double ticks =
            double(sysconf(_SC_CLK_TCK)) * std::chrono::duration<double>(last_.at - before_.at).count();
        if (ticks <= 0) return 0;
        const double others = double(last_.busy - before_.busy) - double(last_.own - std::min(last_.own, before_.own));
        return std::max(0.0, others / ticks);
    }

private:
    CpuWatch()
    {
        last_ = readCpuTimes();
        try {
            std::thread([this] {
                for (;;) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(200));
                    const CpuTimes now = readCpuTimes();
                    std::lock_guard lock(mutex_);
                    before_ = last_;
                    last_ = now;
                }
            }).detach();
        } catch (const std::system_error &) {
            // No thread to be had: nothing is known of other processes.
        }
    }
    std::mutex mutex_;
    CpuTimes before_, last_;
};
} // namespace

unsigned spareCores()
{
    // Read once: the affinity of a running server does not change under it.
    static const unsigned usable = usableCores();
    // Our own threads working now, and the cores other processes kept busy lately: a machine
    // shared with other work has fewer cores to compress on than the server's own count shows
    // (with them taken, long lists came two to three times slower gzip-compressed than plain).
    const double busy = double(BusyCore::count()) + CpuWatch::instance().othersBusyCores();
    return busy >= double(usable) ? 0 : unsigned(double(usable) - busy);
}

} // namespace pubserver
