// Median timings of a stage run several times in one process, for the stage programs.
#pragma once

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <vector>

struct StageTimes {
    double wall;
    // The process's CPU time, all threads' sum: on a shared machine it moves far less with
    // the load of others than the wall time.
    double cpu;
};

// Each the median of `reps` runs of `work`.
inline StageTimes MedianTimes(int reps, const std::function<void()>& work)
{
    std::vector<double> walls;
    std::vector<double> cpus;
    for (int i = 0; i < reps; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const std::clock_t cpuStart = std::clock();
        work();
        cpus.push_back(static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC);
        walls.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(walls.begin(), walls.end());
    std::sort(cpus.begin(), cpus.end());
    return { walls[walls.size() / 2], cpus[cpus.size() / 2] };
}
