#include "Platform/Core/RandomGenerator.h"

namespace {

constexpr std::uint64_t kMultiplier = 6364136223846793005ull;
constexpr std::uint64_t kIncrement = 1442695040888963407ull;

} // namespace

RandomGenerator::RandomGenerator(std::uint32_t seed)
{
    // Stir the seed in the way the generator's authors recommend, so that small neighbouring
    // seeds do not start with related values.
    _state = 0;
    nextValue();
    _state += seed;
    nextValue();
}

std::uint32_t RandomGenerator::nextValue()
{
    const std::uint64_t old = _state;
    _state = old * kMultiplier + kIncrement;
    const auto xorshifted = std::uint32_t(((old >> 18) ^ old) >> 27);
    const auto rot = std::uint32_t(old >> 59);
    const std::uint32_t out = (xorshifted >> rot) | (xorshifted << ((32 - rot) & 31));
    return out >> 1;
}

float RandomGenerator::nextFraction()
{
    return float(double(nextValue()) / 2147483648.0);
}
