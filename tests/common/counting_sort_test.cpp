// The counting sort against the obvious listing: every key's items in increasing order, for
// item counts and list sizes on either side of its chunks (of items, and of the pages it
// touches before placing), items under no key, one key or several, and keys never used.
#include "common/counting_sort.h"

#include "support/lehmer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace {

// Item n's keys: up to three, distinct, drawn once.
struct Keys {
    std::array<int32_t, 3> key;
    int count;
};

// As large as the grids' entries and more, so that a few items fill a page.
struct Placed {
    int32_t item;
    char payload[60];
};

TEST(CountingSort, ListsEveryKeysItemsInOrder)
{
    const struct {
        int32_t items;
        int32_t keys;
        int32_t maxKeys;
    } rows[] = {
        { 0, 1, 1 },
        { 1, 1, 1 },
        { 1, 5, 3 },
        { 4095, 7, 1 },
        { 16383, 1000, 2 },
        { 16384, 1000, 2 },
        { 16385, 3, 3 },
        // Over a thousand pages of lists, so that they are touched in more than one chunk.
        { 70000, 65536, 3 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message()
            << row.items << " items, " << row.keys << " keys, up to " << row.maxKeys << " each");
        Lehmer random(int64_t { row.items } * 31 + row.keys);
        std::vector<Keys> keysOf(static_cast<std::size_t>(row.items));
        for (Keys& k : keysOf) {
            k.count = std::min(random.Below(row.maxKeys + 1), row.keys);
            for (int i = 0; i < k.count; ++i) {
                // Drawn again until it differs from the ones before.
                bool taken = true;
                while (taken) {
                    k.key[static_cast<std::size_t>(i)] = random.Below(row.keys);
                    taken = false;
                    for (int j = 0; j < i; ++j)
                        taken = taken
                            || k.key[static_cast<std::size_t>(j)]
                                == k.key[static_cast<std::size_t>(i)];
                }
            }
        }
        const auto forEachKey = [&](int32_t n, auto&& visit) {
            const Keys& k = keysOf[static_cast<std::size_t>(n)];
            for (int i = 0; i < k.count; ++i)
                visit(k.key[static_cast<std::size_t>(i)]);
        };

        std::vector<std::vector<int32_t>> expected(static_cast<std::size_t>(row.keys));
        for (int32_t n = 0; n < row.items; ++n)
            forEachKey(
                n, [&](int32_t key) { expected[static_cast<std::size_t>(key)].push_back(n); });

        std::vector<int32_t> start(static_cast<std::size_t>(row.keys) + 1, 0);
        const int32_t total = CountByKey(row.items, start.data(), row.keys, forEachKey);
        ASSERT_GE(total, 0);
        EXPECT_EQ(start[static_cast<std::size_t>(row.keys)], total);
        std::vector<Placed> placed(static_cast<std::size_t>(total));
        ASSERT_TRUE(
            PlaceByKey(row.items, start.data(), row.keys, placed.data(), forEachKey, [](int32_t n) {
                return Placed { n, {} };
            }));
        EXPECT_EQ(start[0], 0);
        EXPECT_EQ(start[static_cast<std::size_t>(row.keys)], total);
        for (int32_t key = 0; key < row.keys; ++key) {
            const auto& list = expected[static_cast<std::size_t>(key)];
            const auto from = static_cast<std::size_t>(start[static_cast<std::size_t>(key)]);
            const auto to = static_cast<std::size_t>(start[static_cast<std::size_t>(key) + 1]);
            ASSERT_EQ(to - from, list.size()) << "key " << key;
            for (std::size_t i = 0; i < list.size(); ++i)
                ASSERT_EQ(placed[from + i].item, list[i]) << "key " << key << ", item " << i;
        }
    }
}

} // namespace
