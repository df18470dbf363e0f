// How many times each key occurs among a list of 64-bit keys (face keys, see
// piece_tables.h): one open-addressing table, linear in the keys, where a sort would take
// a logarithm more.
#pragma once

#include "framework/array.h"
#include "topology/piece_tables.h"

#include <cstdint>

class CKeyCounts {
public:
    // Room for `keys` distinct keys.
    explicit CKeyCounts(int32_t keys)
    {
        int32_t size = 16;
        while (size < 2 * keys && size < (1 << 30))
            size *= 2;
        m_mask = static_cast<uint32_t>(size - 1);
        m_keys.SetSizeForOverwrite(size);
        m_counts.SetSize(size);
    }
    void Add(uint64_t key)
    {
        const uint32_t s = Find(key);
        m_keys.GetData()[s] = key;
        ++m_counts.GetData()[s];
    }
    int32_t Count(uint64_t key) const { return m_counts.GetData()[Find(key)]; }
    // Calls each(key, count) for every key added, in no particular order.
    template <class Each> void ForEach(Each&& each) const
    {
        for (uint32_t s = 0; s <= m_mask; ++s) {
            if (m_counts.GetData()[s] > 0)
                each(m_keys.GetData()[s], m_counts.GetData()[s]);
        }
    }

private:
    // The slot that holds `key`, or the free one (a count of 0) where it would go.
    uint32_t Find(uint64_t key) const
    {
        uint32_t s = static_cast<uint32_t>(MixKey(key)) & m_mask;
        while (m_counts.GetData()[s] > 0 && m_keys.GetData()[s] != key)
            s = (s + 1) & m_mask;
        return s;
    }

    uint32_t m_mask = 0;
    // A slot's key counts only where its count is not 0.
    CArray<uint64_t> m_keys;
    CArray<int32_t> m_counts;
};
