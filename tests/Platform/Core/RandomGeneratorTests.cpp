/*
 * Checks that the seeded generator repeats its sequence, stays in range, and feeds
 * Util::randomFloatFrom a grid of one hundred steps. The tests build their own generators from
 * fixed seeds, so the numbers are the same on every run.
 */
#include "Platform/Core/RandomGenerator.h"
#include "Platform/Core/Util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <vector>

TEST(RandomGenerator, SameSeedSameSequenceWhateverTheCLibraryGeneratorDoes)
{
    RandomGenerator a(100), b(100);
    std::vector<std::uint32_t> first, second;
    for (int i = 0; i < 1000; ++i) {
        first.push_back(a.nextValue());
        // Reseeds and draws from the C library between a's draw and b's; if nextValue() used that
        // shared state, the two sequences would part.
        std::srand(unsigned(i));
        (void)std::rand();
        second.push_back(b.nextValue());
    }
    EXPECT_EQ(first, second);
    RandomGenerator c(101);
    int same = 0;
    for (int i = 0; i < 1000; ++i)
        same += c.nextValue() == first[size_t(i)];
    // Different seeds may still agree at a position by chance, so up to two matches are allowed.
    EXPECT_LT(same, 3);
}

TEST(RandomGenerator, ValuesCoverTheRangeAndFractionsStayBelowOne)
{
    RandomGenerator g(275);
    std::uint32_t highest = 0, lowest = RandomGenerator::kMaxValue;
    bool topBitSeen = false;
    for (int i = 0; i < 100000; ++i) {
        const std::uint32_t v = g.nextValue();
        ASSERT_LE(v, RandomGenerator::kMaxValue);
        highest = std::max(highest, v);
        lowest = std::min(lowest, v);
        topBitSeen = topBitSeen || (v & 0x40000000u);
        const float f = g.nextFraction();
        ASSERT_GE(f, 0.0f);
        ASSERT_LE(f, 1.0f);
    }
    EXPECT_TRUE(topBitSeen);
    EXPECT_GT(highest, RandomGenerator::kMaxValue / 100 * 99);
    EXPECT_LT(lowest, RandomGenerator::kMaxValue / 100);
}

TEST(RandomGenerator, RandomFloatTakesAllHundredStepsAndNeverTheUpperEnd)
{
    RandomGenerator g(301);
    std::set<int> steps;
    for (int i = 0; i < 20000; ++i) {
        const float v = Util::randomFloatFrom(g, -2.0f, 2.0f);
        ASSERT_GE(v, -2.0f);
        ASSERT_LT(v, 2.0f);
        // Turns v back into its step number: -2 gives 0 and 1.96 gives 99. Rounding absorbs the
        // float error.
        steps.insert(int(std::lround((v + 2.0f) / 4.0f * 100)));
    }
    EXPECT_EQ(steps.size(), 100u);
    RandomGenerator same(7);
    EXPECT_EQ(Util::randomFloatFrom(same, 3.0f, 3.0f), 3.0f);
}
