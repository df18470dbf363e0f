// Number text throughput on typical OBJ coordinates: our scanner against strtof and our
// "%6.6f" printer against snprintf("%.6f"), on the same token sets in one run.
#include "mesh/number_scan.h"
#include "transfer/number_print.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kTokens = 1 << 16;

// Coordinates as sculpting and UV packages write them: mostly six decimals in a range of
// a few units, some longer or shorter forms and exponents.
const std::vector<float>& Values()
{
    static const std::vector<float> values = [] {
        std::mt19937 rng(42);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        std::uniform_int_distribution<int> scale(0, 9);
        std::vector<float> v;
        v.reserve(kTokens);
        for (int i = 0; i < kTokens; ++i) {
            const int s = scale(rng);
            v.push_back(unit(rng) * (s < 6 ? 1.0f : s < 9 ? 20.0f : 500.0f));
        }
        return v;
    }();
    return values;
}

// One blank-separated line of tokens, as the reader sees them.
const std::string& Text()
{
    static const std::string text = [] {
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> form(0, 19);
        std::string t;
        char buffer[64];
        for (float value : Values()) {
            const int f = form(rng);
            const double d = static_cast<double>(value);
            if (f < 16)
                std::snprintf(buffer, sizeof(buffer), "%.6f", d);
            else if (f < 18)
                std::snprintf(buffer, sizeof(buffer), "%.9g", d);
            else if (f < 19)
                std::snprintf(buffer, sizeof(buffer), "%.4g", d);
            else
                std::snprintf(buffer, sizeof(buffer), "%e", d);
            t += buffer;
            t += ' ';
        }
        return t;
    }();
    return text;
}

void BM_ScanFloat(benchmark::State& state)
{
    const std::string& text = Text();
    const char* const end = text.data() + text.size();
    for (auto _ : state) {
        float sum = 0;
        float value = 0;
        for (const char* p = text.data(); (p = ScanFloat(p, end, value)) != nullptr;)
            sum += value;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kTokens);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ScanFloat);

void BM_Strtof(benchmark::State& state)
{
    const std::string& text = Text(); // zero-terminated, as strtof needs
    for (auto _ : state) {
        float sum = 0;
        const char* p = text.c_str();
        for (int i = 0; i < kTokens; ++i) {
            char* next = nullptr;
            sum += std::strtof(p, &next);
            p = next;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kTokens);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Strtof);

void BM_ScanFloatExact(benchmark::State& state)
{
    const std::string& text = Text();
    const char* const end = text.data() + text.size();
    for (auto _ : state) {
        float sum = 0;
        float value = 0;
        for (const char* p = text.data(); (p = ScanFloatExact(p, end, value)) != nullptr;)
            sum += value;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kTokens);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ScanFloatExact);

// Bytes counted are the text written, a blank after each number included.
void BM_FormatFixed6(benchmark::State& state)
{
    const std::vector<float>& values = Values();
    std::vector<char> out(values.size() * (kMaxFixed6Chars + 1));
    int64_t bytes = 0;
    for (auto _ : state) {
        char* p = out.data();
        for (float value : values) {
            p = FormatFixed6(value, p);
            *p++ = ' ';
        }
        bytes += p - out.data();
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kTokens);
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_FormatFixed6);

void BM_Snprintf(benchmark::State& state)
{
    const std::vector<float>& values = Values();
    std::vector<char> out(values.size() * 64);
    int64_t bytes = 0;
    for (auto _ : state) {
        char* p = out.data();
        for (float value : values) {
            p += std::snprintf(p, 64, "%.6f", static_cast<double>(value));
            *p++ = ' ';
        }
        bytes += p - out.data();
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kTokens);
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_Snprintf);

void BM_FormatFixed6Exact(benchmark::State& state)
{
    const std::vector<float>& values = Values();
    std::vector<char> out(values.size() * (kMaxFixed6Chars + 1));
    int64_t bytes = 0;
    for (auto _ : state) {
        char* p = out.data();
        for (float value : values) {
            p = FormatFixed6Exact(value, p);
            *p++ = ' ';
        }
        bytes += p - out.data();
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kTokens);
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_FormatFixed6Exact);

} // namespace

BENCHMARK_MAIN();
