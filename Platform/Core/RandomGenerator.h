// A small deterministic pseudo-random generator with values 0 … 2^31 − 1.
//
// Shapes that look hand-drawn (clouds, rough ovals, bursts) take their jitter from one of these,
// made for the one build and seeded with the shape's fixed seed, so a shape comes out the same
// every time and on every thread, whatever else draws random numbers at the same moment. The
// sequence is our own (a permuted congruential generator); it is stable across platforms and
// library versions. One generator is used by one thread at a time.
#pragma once

#include <cstdint>

class RandomGenerator
{
public:
    static constexpr std::uint32_t kMaxValue = 0x7fffffffu;

    explicit RandomGenerator(std::uint32_t seed);

    // The next value, 0 … kMaxValue.
    std::uint32_t nextValue();
    // The next value divided by 2^31: a fraction in [0, 1).
    float nextFraction();

private:
    std::uint64_t _state = 0;
};
