// Face matching alone, on in-memory pairs: a gently curved grid of quads as the sculpt
// mesh, and as the UV source the same faces shuffled, each starting at another corner and
// carrying other texture indices. The literal double loop runs only at sizes it finishes
// in seconds.
//
//   bench_match [--benchmark_filter=Indexed]

#include "oracle/oracle.h"
#include "support/lehmer.h"
#include "transfer/uv_merge.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <utility>

namespace {

struct Pair {
    CObjMesh sculpt;
    CObjMesh uv;
};

std::unique_ptr<Pair> MakePair(int32_t quads)
{
    auto pair = std::make_unique<Pair>();
    const int32_t side = static_cast<int32_t>(std::lround(std::sqrt(static_cast<double>(quads))));
    const int32_t row = side + 1;
    // Spacing like a million-face sculpt of unit size; the bulge keeps z varied.
    const double step = 2.0 / side;
    pair->sculpt.m_vertices.Reserve(row * row);
    pair->uv.m_texCoords.Reserve(row * row);
    for (int32_t y = 0; y < row; ++y) {
        for (int32_t x = 0; x < row; ++x) {
            const double px = -1.0 + step * x;
            const double py = -1.0 + step * y;
            const double pz = 0.3 * std::sin(3.0 * px) * std::cos(2.0 * py);
            pair->sculpt.m_vertices.Add(
                { static_cast<float>(px), static_cast<float>(py), static_cast<float>(pz) });
            pair->uv.m_texCoords.Add({ static_cast<float>(x) / static_cast<float>(side),
                static_cast<float>(y) / static_cast<float>(side), 0.0f });
        }
    }

    const int32_t faceCount = side * side;
    pair->sculpt.m_faces.Reserve(faceCount);
    for (int32_t y = 0; y < side; ++y) {
        for (int32_t x = 0; x < side; ++x) {
            const int32_t v = y * row + x;
            pair->sculpt.m_faces.Add({ { v, 0, v + 1, 1, v + row + 1, 2, v + row, 3 } });
        }
    }

    // Fisher-Yates over face numbers, then each face rotated by a random amount.
    Lehmer rng(quads);
    CArray<int32_t> order;
    order.SetSize(faceCount);
    for (int32_t i = 0; i < faceCount; ++i)
        order[i] = i;
    for (int32_t i = faceCount - 1; i > 0; --i)
        std::swap(order[i], order[rng.Below(i + 1)]);
    pair->uv.m_faces.Reserve(faceCount);
    for (int32_t i = 0; i < faceCount; ++i) {
        const ObjQuad& from = pair->sculpt.m_faces[order[i]];
        const int shift = rng.Below(4);
        ObjQuad to;
        for (int k = 0; k < 4; ++k) {
            to.Vertex(k) = from.Vertex((k + shift) % 4);
            to.Tex(k) = to.Vertex(k);
        }
        pair->uv.m_faces.Add(to);
    }
    return pair;
}

const Pair& PairOf(int32_t quads)
{
    static std::map<int32_t, std::unique_ptr<Pair>> made;
    std::unique_ptr<Pair>& pair = made[quads];
    if (!pair)
        pair = MakePair(quads);
    return *pair;
}

template <int32_t (*Merge)(const CObjMesh&, const CObjMesh&, CObjMesh&, float)>
void Match(benchmark::State& state)
{
    const Pair& pair = PairOf(static_cast<int32_t>(state.range(0)));
    int32_t matched = 0;
    for (auto _ : state) {
        CObjMesh merged;
        matched = Merge(pair.sculpt, pair.uv, merged, kFaceMatchTolerance);
        benchmark::DoNotOptimize(merged.m_faces.GetData());
    }
    if (matched != pair.sculpt.m_faces.GetCount())
        state.SkipWithError("not every face found its partner");
    state.counters["faces"] = pair.sculpt.m_faces.GetCount();
}

void BM_MatchIndexed(benchmark::State& state)
{
    Match<&MergeUVs>(state);
}
BENCHMARK(BM_MatchIndexed)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);

void BM_MatchLiteral(benchmark::State& state)
{
    Match<&MergeUVsLiteral>(state);
}
BENCHMARK(BM_MatchLiteral)->Arg(10000)->Arg(30000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
