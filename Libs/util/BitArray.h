#pragma once

// A growable set of bits addressed by number (DMX channels, cells). Bit n lies
// in 32-bit word n / 32 at position n % 32; the word count is always a multiple
// of the granularity. Bits beyond the storage read as 0; writing one grows it.
// Searches keep a scan cursor (word, bit) where they stopped.

#include <cstdint>

namespace utl {

class BitArray {
public:
    static constexpr unsigned int kNone = 0xFFFFFFFFu;

    BitArray();
    BitArray(unsigned int bitCount, unsigned int granularity);
    BitArray(const BitArray& other);
    // Takes the other's size, words and bits; keeps its own granularity.
    BitArray& operator=(const BitArray& other);
    virtual ~BitArray();

    void CalcSize();
    void CheckSize(std::uint64_t words);

    void Set(unsigned int bit);
    void Set(unsigned int bit, bool value);
    void Clear(unsigned int bit);
    bool Toggle(unsigned int bit);
    bool Read(unsigned int bit) const;

    void ClearAll();
    void SetAll();
    void ToggleAll();
    void SetRange(unsigned int first, unsigned int last);
    void ClearRange(unsigned int first, unsigned int last);
    void ToggleRange(unsigned int first, unsigned int last);

    unsigned int FindFirst(bool value) const;
    unsigned int FindNext(bool value) const;
    unsigned int FindLast(bool value) const;
    unsigned int CountSet() const;

    std::uint64_t GetSize() const { return mSize; }
    std::uint64_t GetWordCount() const { return mWords; }
    unsigned int GetGranularity() const { return static_cast<unsigned int>(mGranularity); }
    const std::uint32_t* GetWords() const { return mBits; }

private:
    enum class RangeOp { Set, Clear, Toggle };

    std::uint64_t RoundToGranularity(std::uint64_t words) const;
    void GrowTo(std::uint64_t words);
    void GrowForWord(std::uint64_t word);
    void ApplyRange(unsigned int first, unsigned int last, RangeOp op);
    unsigned int ScanForward(bool value, std::uint64_t word, int bit) const;

    std::uint32_t* mBits;
    std::uint64_t mSize; // bits, always mWords * 32
    std::uint64_t mWords;
    mutable std::uint64_t mScanWord;
    mutable std::int32_t mScanBit;
    std::int32_t mGranularity; // in words
};

} // namespace utl
