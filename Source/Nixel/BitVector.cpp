#include "Nixel/BitVector.h"

#include <algorithm>

// The byte count is computed in whole numbers: a single-precision ceiling of bitCount / 8 falls
// one byte short for counts beyond 2^24.
BitVector::BitVector(int bitCount)
    : _bytes(std::size_t(std::max(bitCount, 0) / 8 + (std::max(bitCount, 0) % 8 ? 1 : 0)), 0)
    , _bitCount(std::max(bitCount, 0))
{
}

BitVector::~BitVector() = default;

bool BitVector::isSet(int i) const
{
    return contains(i) && (_bytes[std::size_t(i) / 8] & mask(i));
}

void BitVector::set(int i)
{
    if (!contains(i))
        return;
    std::uint8_t& byte = _bytes[std::size_t(i) / 8];
    if (!(byte & mask(i))) {
        byte |= mask(i);
        ++_setBitCount;
    }
}

void BitVector::clear(int i)
{
    if (!contains(i))
        return;
    std::uint8_t& byte = _bytes[std::size_t(i) / 8];
    if (byte & mask(i)) {
        byte &= std::uint8_t(~mask(i));
        --_setBitCount;
    }
}

void BitVector::clearAll()
{
    std::fill(_bytes.begin(), _bytes.end(), std::uint8_t(0));
    _setBitCount = 0;
}
