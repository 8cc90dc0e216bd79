/*
 * Maps a random integer onto hundredths of the way between two bounds: k = 25 from 2 to 4 gives
 * 2.5.
 */
#include "Platform/Core/Util.h"

#include "Platform/Core/RandomGenerator.h"

#include <cstdlib>

float Util::randomFloatFrom(float from, float to)
{
    const int k = (std::rand() >> 4) % 100;
    return float(from + (k / 100.0) * (to - from));
}

float Util::randomFloatFrom(RandomGenerator& generator, float from, float to)
{
    const int k = int((generator.nextValue() >> 4) % 100);
    return float(from + (k / 100.0) * (to - from));
}
