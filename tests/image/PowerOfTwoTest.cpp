// The size rule every texture obeys: sides that are powers of two.
#include <gtest/gtest.h>

#include <cstdint>

#include "image/PowerOfTwo.h"

namespace {

// Runs a table of ints through IsPowerOfTwo and names the number that fails.
TEST(PowerOfTwo, OnlyPositivePowersOfTwoPass)
{
    struct TCase {
        int N;
        bool Expected;
    };
    // INT32_MIN is a single set bit, so a bare one-bit test is not enough; 1 << 30 is the largest
    // power an int holds.
    const TCase cases[] = {{0, false},     {1, true},       {2, true},          {3, false},
                           {4, true},      {6, false},      {64, true},         {100, false},
                           {256, true},    {1 << 30, true}, {(1 << 30) + 1, false}, {-1, false},
                           {-2, false},    {INT32_MIN, false}, {INT32_MAX, false}};
    for (const TCase &c : cases)
        EXPECT_EQ(IsPowerOfTwo(c.N), c.Expected) << c.N;
}

} // namespace
