/*
 * For each set of up to four keys, finds the lowest-numbered face whose corners carry all of them,
 * or -1. The sets go into a hash table first; then one pass over the faces breaks each face into
 * the sets it holds and looks those up, so the work per face does not grow with the number of sets
 * unless probes lengthen.
 */
#include "transfer/first_holding_face.h"

#include "framework/array.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace {

uint64_t Hash(const int32_t keys[4])
{
    uint64_t h = 0x9E3779B97F4A7C15u;
    for (int n = 0; n < 4; ++n) {
        h ^= static_cast<uint32_t>(keys[n]);
        h *= 0xBF58476D1CE4E5B9u;
        h ^= h >> 31;
    }
    return h;
}

// The -1 padding is compared too, so the caller's sets must have the form built for the faces
// below: distinct keys in increasing order, then -1.
bool SameKeys(const KeySet& a, const int32_t keys[4])
{
    return std::memcmp(a.keys, keys, sizeof(a.keys)) == 0;
}

} // namespace

void FindFirstHoldingFaces(const ObjQuad* faces, int32_t faceCount, const int32_t* keyOf,
    const KeySet* sets, int32_t setCount, int32_t* first)
{
    if (setCount <= 0)
        return;
    std::fill(first, first + setCount, -1);

    // Equal sets share a slot: a table of open addressing, at least twice as many slots as
    // sets, each holding the first set with its keys (-1: empty).
    int bits = 1;
    while ((int64_t { 1 } << bits) < 2 * static_cast<int64_t>(setCount))
        ++bits;
    if (bits > 30)
        AfxThrowMemoryException();
    const uint64_t mask = (uint64_t { 1 } << bits) - 1;
    CArray<int32_t> slotList;
    slotList.SetSize(static_cast<int32_t>(mask + 1));
    int32_t* slot = slotList.GetData();
    std::fill(slot, slot + mask + 1, -1);
    auto find = [&](const int32_t keys[4]) {
        uint64_t at = Hash(keys) >> (64 - bits);
        while (slot[at] >= 0 && !SameKeys(sets[slot[at]], keys))
            at = (at + 1) & mask;
        return at;
    };
    CArray<int32_t> ownerList;
    ownerList.SetSizeForOverwrite(setCount);
    int32_t* owner = ownerList.GetData();
    // Counts the distinct sets still without a face; at 0 the pass over the faces ends early.
    int32_t open = 0;
    for (int32_t s = 0; s < setCount; ++s) {
        assert(sets[s].keys[0] >= 0);
        const uint64_t at = find(sets[s].keys);
        if (slot[at] < 0) {
            slot[at] = s;
            ++open;
        }
        owner[s] = slot[at];
    }

    // A face holds exactly the sets made of its own distinct keys: at most fifteen of them,
    // each looked up once.
    for (int32_t j = 0; j < faceCount && open > 0; ++j) {
        int32_t keys[4];
        for (int corner = 0; corner < 4; ++corner) {
            const int32_t v = faces[j].Vertex(corner);
            keys[corner] = keyOf != nullptr ? keyOf[v] : v;
        }
        std::sort(keys, keys + 4);
        const int distinct = static_cast<int>(std::unique(keys, keys + 4) - keys);
        // Corner keys 7, 3, 7, 9 leave 3, 7, 9, so pick runs from 1 to 7; pick 5, binary 101,
        // looks up 3, 9, -1, -1.
        for (unsigned pick = 1; pick < (1u << distinct); ++pick) {
            int32_t subset[4] = { -1, -1, -1, -1 };
            int n = 0;
            for (int k = 0; k < distinct; ++k) {
                if ((pick >> k & 1u) != 0)
                    subset[n++] = keys[k];
            }
            const uint64_t at = find(subset);
            if (slot[at] >= 0 && first[slot[at]] < 0) {
                first[slot[at]] = j;
                --open;
            }
        }
    }
    // An owner is its own owner and never comes after s, so copying in place reads settled
    // answers.
    for (int32_t s = 0; s < setCount; ++s)
        first[s] = first[owner[s]];
}
