#pragma once
// What the benchmarks share: a coroutine run to its end from plain code, and the median
// figure printed against its limit.
#include <QCoroTask>
#include <QEventLoop>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <exception>
#include <optional>
#include <vector>

namespace Bench {

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Runs `task` in a local event loop until it ends; its failure is thrown here.
template <typename T>
T await(QCoro::Task<T> task)
{
    std::optional<T> result;
    std::exception_ptr failure;
    bool done = false;
    QEventLoop loop;
    auto run = [&]() -> QCoro::Task<void> {
        try {
            result.emplace(co_await std::move(task));
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto driver = run();
    if (!done) loop.exec();
    if (failure) std::rethrow_exception(failure);
    return std::move(*result);
}

inline void await(QCoro::Task<void> task)
{
    auto wrapped = [](QCoro::Task<void> inner) -> QCoro::Task<bool> {
        co_await std::move(inner);
        co_return true;
    };
    await(wrapped(std::move(task)));
}

// The processor time of the calling thread: what a figure costs the user interface, apart
// from the time other processes of a busy machine held the processor.
inline double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// One line: the median of `runs`, their range and whether it is within `limit` (returned).
inline bool report(const char *what, const std::vector<double> &runs, double limit)
{
    const double m = median(runs);
    std::printf("%-44s median %7.1f ms  (min %6.1f, max %6.1f, %zu runs)  limit %.0f ms  %s\n", what, m,
                *std::min_element(runs.begin(), runs.end()), *std::max_element(runs.begin(), runs.end()), runs.size(),
                limit, m <= limit ? "ok" : "OVER");
    return m <= limit;
}

} // namespace Bench
