// How many threads a stage that splits its work into chunks runs on.
#pragma once

// The cap on the count taken from the machine: the stages that split are bound by memory
// bandwidth well before this many cores (the reading gains next to nothing past 8 to 12
// cores on the machines we measured), and every thread costs its start and a block buffer.
constexpr int kMaxMachineThreads = 16;
// The most a user may ask for through VELTRANO_THREADS.
constexpr int kMaxThreads = 256;

// The count for `setting` (the value of VELTRANO_THREADS, may be null) on a machine that
// offers `cores` processors (0 when unknown): a setting of a whole number in
// [1, kMaxThreads] is taken as it is; anything else (unset, empty, 0, negative, not a
// number, too large) is ignored, and the count is `cores` capped at kMaxMachineThreads,
// at least 1. 1 means every chunk runs on the calling thread.
int ThreadCountFor(const char* setting, unsigned cores);

// ThreadCountFor(VELTRANO_THREADS, the processors this process may run on): on Linux its
// affinity mask (so that `taskset -c 0` means one thread), elsewhere
// std::thread::hardware_concurrency. Read anew on every call.
int ThreadCount();
