// Small helpers that belong to no value type.
#pragma once

class RandomGenerator;

class Util
{
public:
    // One of 100 evenly spaced values in [from, to): from + k / 100 · (to - from) with
    // k = (rand() >> 4) mod 100. It draws from the C library's generator, so callers that want
    // a repeatable sequence seed it with srand first.
    static float randomFloatFrom(float from, float to);
    // The same drawing from the given generator instead, for repeatable sequences that do not
    // depend on what other code (or another thread) does with the C library's generator.
    static float randomFloatFrom(RandomGenerator& generator, float from, float to);
};
