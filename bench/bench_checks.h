#pragma once
// Every figure a benchmark prints is checked against its limit, and a figure over its limit
// fails the run: main returns `Bench::verdict()`. No Qt here, so that the server's
// benchmarks share it.
#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace Bench {

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Figures over their limits so far; `verdict()` turns them into the exit code, so that a
// run with a figure over its goal fails instead of printing it among the others.
inline int &overs()
{
    static int count = 0;
    return count;
}

// One figure against its limit, on one line: `figure <= limit` passes.
inline bool check(const char *what, double figure, double limit, const char *unit = "ms")
{
    const bool ok = figure <= limit;
    if (!ok) ++overs();
    std::printf("%-52s %9.2f %-4s limit %9.2f %-4s %s\n", what, figure, unit, limit, unit, ok ? "ok" : "OVER");
    return ok;
}

// One figure against its floor: `figure >= floor` passes.
inline bool checkAtLeast(const char *what, double figure, double floor, const char *unit = "")
{
    const bool ok = figure >= floor;
    if (!ok) ++overs();
    std::printf("%-52s %9.2f %-4s floor %9.2f %-4s %s\n", what, figure, unit, floor, unit, ok ? "ok" : "UNDER");
    return ok;
}

// One action repeated: its median against the limit, and its range beside it. Each action
// is reported on its own line; never pool different actions into one median.
inline bool report(const char *what, const std::vector<double> &runs, double limit)
{
    const double m = median(runs);
    const bool ok = m <= limit;
    if (!ok) ++overs();
    std::printf("%-44s median %7.1f ms  (min %6.1f, max %6.1f, %zu runs)  limit %.0f ms  %s\n", what, m,
                *std::min_element(runs.begin(), runs.end()), *std::max_element(runs.begin(), runs.end()), runs.size(),
                limit, ok ? "ok" : "OVER");
    return ok;
}

// Several actions of one kind (each keystroke of a typed word, each filter change), each
// repeated: every action's median is checked on its own, and the slowest one printed with
// its name. A quick action must not hide a slow one in a pooled median.
using Actions = std::vector<std::pair<std::string, std::vector<double>>>;
inline void reportEach(const char *what, const Actions &actions, double limit)
{
    if (actions.empty()) return;
    std::size_t worst = 0;
    int over = 0;
    for (std::size_t i = 0; i < actions.size(); ++i) {
        const double m = median(actions[i].second);
        if (m > limit) ++over;
        if (m > median(actions[worst].second)) worst = i;
    }
    const double m = median(actions[worst].second);
    overs() += over;
    std::printf("%-44s slowest of %zu: %7.1f ms (%s, %zu runs)  limit %.0f ms  %s\n", what, actions.size(), m,
                actions[worst].first.c_str(), actions[worst].second.size(), limit,
                over == 0 ? "ok" : (std::to_string(over) + " OVER").c_str());
}

// The runs of the action called `name`, added when first asked for.
inline std::vector<double> &runsOf(Actions &actions, const std::string &name)
{
    for (auto &[n, runs] : actions)
        if (n == name) return runs;
    actions.emplace_back(name, std::vector<double>{});
    return actions.back().second;
}

// The process's exit code: 1 when any figure was over its limit.
inline int verdict()
{
    if (overs() > 0)
        std::printf("%d figure(s) over their limits\n", overs());
    else
        std::printf("every figure within its limit\n");
    return overs() > 0 ? 1 : 0;
}

} // namespace Bench
