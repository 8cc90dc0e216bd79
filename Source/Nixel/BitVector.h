// A fixed-size set of bits kept as bytes, most significant bit first, with a count of the bits
// that are set.
#pragma once

#include <cstdint>
#include <vector>

class BitVector
{
public:
    // bitCount bits, all clear. A negative count makes an empty set.
    explicit BitVector(int bitCount);
    virtual ~BitVector();

    int bitCount() const { return _bitCount; }
    // ceil(bitCount / 8).
    int byteCount() const { return int(_bytes.size()); }
    // Bit i is the mask 0x80 >> (i % 8) of byte i / 8.
    const std::uint8_t* bytes() const { return _bytes.data(); }
    int setBitCount() const { return _setBitCount; }

    // False for an index outside 0..bitCount-1.
    bool isSet(int i) const;
    // Setting and clearing ignore indices outside 0..bitCount-1; the set-bit count changes only
    // when the bit does.
    void set(int i);
    void clear(int i);
    void clearAll();

private:
    static std::uint8_t mask(int i) { return std::uint8_t(0x80u >> (i & 7)); }
    bool contains(int i) const { return i >= 0 && i < _bitCount; }

    std::vector<std::uint8_t> _bytes;
    int _bitCount = 0;
    int _setBitCount = 0;
};
