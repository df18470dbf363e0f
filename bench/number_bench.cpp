// Number text throughput on typical OBJ coordinates: our scanner against strtof and our
// "%6.6f" printer against snprintf("%.6f"), on the same token sets in one run.
#include "number/number_print.h"
#include "number/number_scan.h"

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

// The scanners run over the whole text; `scan` has ScanFloat's signature.
template <class Scan> void RunScanner(benchmark::State& state, Scan scan)
{
    const std::string& text = Text();
    const char* const end = text.data() + text.size();
    for (auto _ : state) {
        float sum = 0;
        float value = 0;
        for (const char* p = text.data(); (p = scan(p, end, value)) != nullptr;)
            sum += value;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kTokens);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_ScanFloat(benchmark::State& state)
{
    RunScanner(state, ScanFloat);
}
BENCHMARK(BM_ScanFloat);

void BM_ScanFloatExact(benchmark::State& state)
{
    RunScanner(state, ScanFloatExact);
}
BENCHMARK(BM_ScanFloatExact);

void BM_Strtof(benchmark::State& state)
{
    // strtof needs the zero terminator the text has, and reads past `end` to find it.
    RunScanner(state, [](const char* p, const char*, float& value) -> const char* {
        char* next = nullptr;
        value = std::strtof(p, &next);
        return next == p ? nullptr : next;
    });
}
BENCHMARK(BM_Strtof);

// The printers write every value followed by a blank; bytes counted are the text written.
// `print(value, out)` returns the end of what it wrote.
template <class Print> void RunPrinter(benchmark::State& state, Print print)
{
    const std::vector<float>& values = Values();
    std::vector<char> out(values.size() * 64);
    int64_t bytes = 0;
    for (auto _ : state) {
        char* p = out.data();
        for (float value : values) {
            p = print(value, p);
            *p++ = ' ';
        }
        bytes += p - out.data();
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kTokens);
    state.SetBytesProcessed(bytes);
}

void BM_FormatFixed6(benchmark::State& state)
{
    RunPrinter(state, FormatFixed6);
}
BENCHMARK(BM_FormatFixed6);

void BM_FormatFixed6Exact(benchmark::State& state)
{
    RunPrinter(state, FormatFixed6Exact);
}
BENCHMARK(BM_FormatFixed6Exact);

void BM_Snprintf(benchmark::State& state)
{
    RunPrinter(state, [](float value, char* out) {
        return out + std::snprintf(out, 64, "%.6f", static_cast<double>(value));
    });
}
BENCHMARK(BM_Snprintf);

} // namespace

BENCHMARK_MAIN();
