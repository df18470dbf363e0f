// Faces sorted into the horizontal bands of a view by the rows they reach, so that each
// band walks its own faces rather than all of them. Each band's list ascends, so a band
// meets its faces in the order one pass over the whole view meets them.
#pragma once

#include "framework/chunk_pool.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <span>
#include <vector>

class CFaceBins {
public:
    // Band b holds the rows [First(b), End(b)) of `height` rows in `bands` bands (at least
    // 1, at most 65535 and at most `height`). rowsOf(f, lo, hi) gives the rows face f
    // reaches, lo <= hi within [0, height), or false for none; called on the pool's
    // threads, once for each face. A face goes to every band whose rows meet
    // [lo - reach, hi + reach]; with one band, every face goes to it unasked.
    template <class RowsOf>
    void Build(CChunkPool& pool, int32_t faces, int32_t height, int32_t bands, int32_t reach,
        RowsOf&& rowsOf);

    int32_t Bands() const { return m_bands; }
    int32_t First(int32_t band) const
    {
        return static_cast<int32_t>(int64_t { m_height } * band / m_bands);
    }
    int32_t End(int32_t band) const { return First(band + 1); }
    std::span<const int32_t> Faces(int32_t band) const
    {
        return { m_faces.data() + m_start[static_cast<std::size_t>(band)],
            m_faces.data() + m_start[static_cast<std::size_t>(band) + 1] };
    }

private:
    static constexpr int32_t kChunk = 1 << 16;
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    int32_t BandOf(int32_t row) const
    {
        auto band = static_cast<int32_t>(int64_t { row } * m_bands / m_height);
        while (band + 1 < m_bands && First(band + 1) <= row)
            ++band;
        while (band > 0 && First(band) > row)
            --band;
        return band;
    }

    int32_t m_height = 1;
    int32_t m_bands = 1;
    // Per face, its first band << 16 | its last, or kNone.
    std::vector<uint32_t> m_span;
    // Per chunk and band, how many of the chunk's faces the band holds, then where they go.
    std::vector<int64_t> m_counts;
    std::vector<int64_t> m_start;
    std::vector<int32_t> m_faces;
};

template <class RowsOf>
void CFaceBins::Build(
    CChunkPool& pool, int32_t faces, int32_t height, int32_t bands, int32_t reach, RowsOf&& rowsOf)
{
    assert(height >= 1 && bands >= 1 && bands <= 65535 && bands <= height && faces >= 0);
    m_height = height;
    m_bands = bands;
    if (bands == 1) {
        // One band holds every face; asking each where it lies would cost a walk more.
        m_start.assign({ 0, faces });
        m_faces.resize(static_cast<std::size_t>(faces));
        for (int32_t f = 0; f < faces; ++f)
            m_faces[static_cast<std::size_t>(f)] = f;
        return;
    }
    m_span.resize(static_cast<std::size_t>(faces));
    const int32_t chunks = (faces + kChunk - 1) / kChunk;
    const auto cells = static_cast<std::size_t>(chunks) * static_cast<std::size_t>(bands);
    m_counts.assign(cells, 0);
    const auto stride = static_cast<std::size_t>(bands);
    pool.Run(chunks, [&](int chunk) {
        int64_t* counts = m_counts.data() + static_cast<std::size_t>(chunk) * stride;
        const int32_t end = std::min(faces, (chunk + 1) * kChunk);
        for (int32_t f = chunk * kChunk; f < end; ++f) {
            int32_t lo = 0;
            int32_t hi = 0;
            if (!rowsOf(f, lo, hi)) {
                m_span[static_cast<std::size_t>(f)] = kNone;
                continue;
            }
            const int32_t first = BandOf(std::max(0, lo - reach));
            const int32_t last = BandOf(std::min(height - 1, hi + reach));
            m_span[static_cast<std::size_t>(f)]
                = static_cast<uint32_t>(first) << 16 | static_cast<uint32_t>(last);
            for (int32_t b = first; b <= last; ++b)
                ++counts[b];
        }
    });
    // Band by band, each chunk's faces after the chunks before it: the lists ascend.
    m_start.assign(static_cast<std::size_t>(bands) + 1, 0);
    int64_t total = 0;
    for (int32_t b = 0; b < bands; ++b) {
        m_start[static_cast<std::size_t>(b)] = total;
        for (int32_t c = 0; c < chunks; ++c) {
            int64_t& cell
                = m_counts[static_cast<std::size_t>(c) * stride + static_cast<std::size_t>(b)];
            const int64_t count = cell;
            cell = total;
            total += count;
        }
    }
    m_start[static_cast<std::size_t>(bands)] = total;
    m_faces.resize(static_cast<std::size_t>(total));
    pool.Run(chunks, [&](int chunk) {
        int64_t* next = m_counts.data() + static_cast<std::size_t>(chunk) * stride;
        const int32_t end = std::min(faces, (chunk + 1) * kChunk);
        for (int32_t f = chunk * kChunk; f < end; ++f) {
            const uint32_t span = m_span[static_cast<std::size_t>(f)];
            if (span == kNone)
                continue;
            for (auto b = static_cast<int32_t>(span >> 16);
                 b <= static_cast<int32_t>(span & 0xFFFFu); ++b)
                m_faces[static_cast<std::size_t>(next[b]++)] = f;
        }
    });
}
