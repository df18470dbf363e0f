/*
 * Pins down how the array manages its storage: when capacity grows and by how much, when it is
 * released, what new slots hold and which misuse throws. The exact capacities matter throughout,
 * since several tests fill the array to a known capacity to decide whether the next call must
 * allocate. Allocation failures are forced within small blocks, after which the array must still
 * be as it was.
 */
#include "framework/array.h"

#include "support/alloc_failure.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Rec {
    int32_t a;
    float b;
};

TEST(ArrayTest, AppendGrowsByTheFrameworkRule)
{
    // 1, then steps of 4 while the count is below 40, then count/8, capped at 1024 (the
    // cap first binds on the way from 8679, whose eighth is 1084).
    const std::vector<int32_t> expected = { 1, 5, 9, 13, 17, 21, 25, 29, 33, 37, 41, 46, 51, 57, 64,
        72, 81, 91, 102, 114, 128, 144, 162, 182, 204, 229, 257, 289, 325, 365, 410, 461, 518, 582,
        654, 735, 826, 929, 1045, 1175, 1321, 1486, 1671, 1879, 2113, 2377, 2674, 3008, 3384, 3807,
        4282, 4817, 5419, 6096, 6858, 7715, 8679, 9703, 10727, 11751, 12775, 13799, 14823, 15847,
        16871, 17895, 18919, 19943, 20967 };
    // Notes the capacity each time it changes. From 37, still below 40, the step is 4 and gives
    // 41; from 41 it is 41/8 = 5 and gives 46; from 8679 the cap makes it 1024 and gives 9703.
    CArray<Rec> array;
    std::vector<int32_t> capacities;
    for (int32_t i = 0; i < 20000; ++i) {
        array.Add({ i, 0.5f });
        if (capacities.empty() || array.GetCapacity() != capacities.back())
            capacities.push_back(array.GetCapacity());
    }
    EXPECT_EQ(capacities, expected);
    ASSERT_EQ(array.GetCount(), 20000);
    // The elements must have come through every move to larger storage.
    for (int32_t i = 0; i < 20000; ++i)
        ASSERT_EQ(array[i].a, i);
}

TEST(ArrayTest, CheckedAccessAtTheBounds)
{
    CArray<Rec> array;
    EXPECT_THROW(array[0], CInvalidArgException);
    for (int32_t i = 0; i < 5; ++i)
        array.Add({ i * 10, 0 });
    EXPECT_EQ(array.GetCount(), 5);
    EXPECT_EQ(array[4].a, 40);
    EXPECT_EQ(array.GetAt(0).a, 0);
    // Negative indices are refused as well as the one just past the end, so a check against the
    // count alone would not do.
    EXPECT_THROW(array[-1], CInvalidArgException);
    EXPECT_THROW(array[5], CInvalidArgException);
    EXPECT_THROW(array[INT32_MIN], CInvalidArgException);
    array.ElementAt(2).a = 7;
    EXPECT_EQ(array[2].a, 7);
}

TEST(ArrayTest, RemoveAllReleasesStorageAndStartsOver)
{
    CArray<Rec> array;
    for (int32_t i = 0; i < 7; ++i)
        array.Add({ i, 0 });
    array.RemoveAll();
    EXPECT_EQ(array.GetCount(), 0);
    EXPECT_EQ(array.GetCapacity(), 0);
    EXPECT_EQ(array.GetData(), nullptr);
    array.Add({ 1, 0 });
    // Growth starts again at 1 and then 5, as for a new array, and not from the capacity of 9 that
    // seven elements had led to.
    EXPECT_EQ(array.GetCapacity(), 1);
    array.Add({ 2, 0 });
    EXPECT_EQ(array.GetCapacity(), 5);
}

TEST(ArrayTest, NewSlotsAreZeroFilled)
{
    CArray<Rec> array;
    // Reserving changes the capacity only; the slots come into use, zeroed, with the size set
    // next.
    array.Reserve(8);
    EXPECT_EQ(array.GetCount(), 0);
    array.SetSize(3);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(array[i].a, 0);
        EXPECT_EQ(array[i].b, 0.0f);
    }
    array[1] = { 5, 5.0f };
    // Shrinking and growing within the reserved storage allocates nothing, so the 5 would still be
    // there if slots were zeroed only on allocation.
    array.SetSize(1);
    array.SetSize(3);
    EXPECT_EQ(array[1].a, 0) << "a slot that comes back into use is zeroed again";
}

TEST(ArrayTest, SizeForOverwriteStartsOverAtExactlyThatSize)
{
    CArray<Rec> array;
    for (int32_t i = 0; i < 7; ++i)
        array.Add({ i, 0 });
    // Seven elements had led to a capacity of 9, which would hold three, yet the capacity becomes
    // exactly 3.
    array.SetSizeForOverwrite(3);
    EXPECT_EQ(array.GetCount(), 3);
    EXPECT_EQ(array.GetCapacity(), 3);
    for (int32_t i = 0; i < 3; ++i)
        array[i] = { i + 10, 0 };
    array.Add({ 13, 0 }); // grows from there by the usual rule
    // The array was full at 3, so this Add took one step of 4.
    EXPECT_EQ(array.GetCapacity(), 7);
    EXPECT_EQ(array[3].a, 13);
    {
        FailAllocations failAll(0);
        EXPECT_THROW(array.SetSizeForOverwrite(100), CMemoryException);
    }
    // The old contents survive, so they may be given up only once the new storage has been
    // obtained.
    EXPECT_EQ(array.GetCount(), 4);
    EXPECT_EQ(array[0].a, 10);
    EXPECT_THROW(array.SetSizeForOverwrite(-1), CInvalidArgException);
    array.SetSizeForOverwrite(0);
    EXPECT_EQ(array.GetData(), nullptr);
    EXPECT_EQ(array.GetCapacity(), 0);
}

TEST(ArrayTest, ReserveKeepsContentsAndSkipsGrowthSteps)
{
    CArray<Rec> array;
    array.Add({ 1, 0 });
    array.Reserve(1000);
    EXPECT_EQ(array.GetCapacity(), 1000);
    // Adds 999 to the one already there, which fills the reserved 1000 exactly without a growth
    // step.
    for (int32_t i = 1; i < 1000; ++i)
        array.Add({ i + 1, 0 });
    EXPECT_EQ(array.GetCapacity(), 1000);
    EXPECT_EQ(array[0].a, 1);
    EXPECT_EQ(array[999].a, 1000);
    array.Reserve(10); // never shrinks
    EXPECT_EQ(array.GetCapacity(), 1000);
}

TEST(ArrayTest, AllocationFailureLeavesTheArrayUnchanged)
{
    CArray<Rec> array;
    // Five elements fill the capacity of 5, so the next Add has to allocate. With six the capacity
    // would be 9 and the Add below would succeed without allocating.
    for (int32_t i = 0; i < 5; ++i)
        array.Add({ i, 0 });
    const Rec* before = array.GetData();
    {
        FailAllocations failAll(0);
        EXPECT_THROW(array.Add({ 99, 0 }), CMemoryException);
        EXPECT_THROW(array.Reserve(100), CMemoryException);
    }
    EXPECT_EQ(array.GetCount(), 5);
    EXPECT_EQ(array.GetCapacity(), 5);
    // The same address shows that the elements were not moved to other storage on the way to the
    // failure.
    EXPECT_EQ(array.GetData(), before);
    EXPECT_EQ(array[4].a, 4);

    // The very first allocation may fail too, and must not leave a count or a capacity without
    // storage behind it.
    CArray<Rec> empty;
    {
        FailAllocations failAll(0);
        EXPECT_THROW(empty.Add({ 1, 0 }), CMemoryException);
    }
    EXPECT_EQ(empty.GetCount(), 0);
    EXPECT_EQ(empty.GetCapacity(), 0);
}

} // namespace
