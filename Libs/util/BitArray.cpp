/*
 * Implements the growable bit set. Words are zero-filled on allocation, and growth copies the old
 * words into a larger zeroed block rounded up to the granularity. Set, Clear, Toggle and the range
 * operations grow before writing, so the target word exists; Read and the searches do not grow.
 * FindFirst, FindNext and FindLast share the mutable scan cursor, so FindNext continues from
 * whichever search ran last, and CountSet moves that cursor too.
 */
#include "util/BitArray.h"

#include <algorithm>
#include <cstring>

namespace utl {

namespace {

constexpr std::uint32_t kAllOnes = 0xFFFFFFFFu;

// Value-initialized, so every new word starts at 0; a count of zero words allocates nothing.
std::uint32_t* NewZeroedWords(std::uint64_t n)
{
    return n == 0 ? nullptr : new std::uint32_t[n]();
}

// Bits from position p upward; p < 32.
std::uint32_t MaskFrom(unsigned int p)
{
    return kAllOnes << p;
}

// Bits up to and including position p; never shifts by 32.
std::uint32_t MaskThrough(unsigned int p)
{
    return p == 31 ? kAllOnes : (1u << (p + 1)) - 1u;
}

} // namespace

BitArray::BitArray() : mBits(nullptr), mSize(0), mWords(0), mScanWord(0), mScanBit(0), mGranularity(32)
{
}

BitArray::BitArray(unsigned int bitCount, unsigned int granularity)
    : mBits(nullptr), mSize(0), mWords(0), mScanWord(0), mScanBit(0),
      mGranularity(static_cast<std::int32_t>(std::max(granularity, 1u)))
{
    // Bits become words, then round up to the granularity: 100 bits with granularity 4 gives 4
    // words (128 bits), and 200 bits gives 7 words, rounded to 8.
    const std::uint64_t words = RoundToGranularity((std::uint64_t(bitCount) + 31) / 32);
    mBits = NewZeroedWords(words);
    mWords = words;
    mSize = words * 32;
}

BitArray::BitArray(const BitArray& other)
    : mBits(NewZeroedWords(other.mWords)), mSize(other.mSize), mWords(other.mWords), mScanWord(0),
      mScanBit(0), mGranularity(other.mGranularity)
{
    if (mWords != 0)
        std::memcpy(mBits, other.mBits, mWords * sizeof(std::uint32_t));
}

BitArray& BitArray::operator=(const BitArray& other)
{
    if (this == &other)
        return *this;
    // The new words are built before the old ones are freed, so a failed allocation leaves this
    // array unchanged.
    std::uint32_t* bits = NewZeroedWords(other.mWords);
    if (other.mWords != 0)
        std::memcpy(bits, other.mBits, other.mWords * sizeof(std::uint32_t));
    delete[] mBits;
    mBits = bits;
    mSize = other.mSize;
    mWords = other.mWords;
    mScanWord = 0;
    return *this;
}

BitArray::~BitArray()
{
    delete[] mBits;
}

std::uint64_t BitArray::RoundToGranularity(std::uint64_t words) const
{
    const std::uint64_t g = static_cast<std::uint64_t>(mGranularity);
    // Rounds up: 5 words with granularity 4 gives 8, 8 stays 8, and 0 stays 0.
    return (words + g - 1) / g * g;
}

void BitArray::GrowTo(std::uint64_t words)
{
    // Never shrinks.
    if (words <= mWords)
        return;
    std::uint32_t* bits = NewZeroedWords(words);
    if (mWords != 0)
        std::memcpy(bits, mBits, mWords * sizeof(std::uint32_t));
    delete[] mBits;
    mBits = bits;
    mWords = words;
    mSize = words * 32;
}

// The next multiple of the granularity strictly above the word index.
void BitArray::GrowForWord(std::uint64_t word)
{
    if (word < mWords)
        return;
    const std::uint64_t g = static_cast<std::uint64_t>(mGranularity);
    // With granularity 4, word 7 grows the array to 8 words and word 8 grows it to 12.
    GrowTo((word + g) / g * g);
}

void BitArray::CalcSize()
{
    GrowTo(RoundToGranularity((mSize + 31) / 32));
    // mSize is reset from mWords whether or not GrowTo allocated.
    mSize = mWords * 32;
}

void BitArray::CheckSize(std::uint64_t words)
{
    GrowTo(RoundToGranularity(words));
}

void BitArray::Set(unsigned int bit)
{
    GrowForWord(bit / 32);
    // Bit 37 is bit 5 of word 1.
    mBits[bit / 32] |= 1u << (bit % 32);
}

void BitArray::Set(unsigned int bit, bool value)
{
    if (value)
        Set(bit);
    else
        Clear(bit);
}

void BitArray::Clear(unsigned int bit)
{
    GrowForWord(bit / 32);
    mBits[bit / 32] &= ~(1u << (bit % 32));
}

bool BitArray::Toggle(unsigned int bit)
{
    GrowForWord(bit / 32);
    mBits[bit / 32] ^= 1u << (bit % 32);
    // Returns the bit's value after the flip.
    return Read(bit);
}

bool BitArray::Read(unsigned int bit) const
{
    // Bits past the storage read as 0 without growing it.
    if (bit / 32 >= mWords)
        return false;
    return (mBits[bit / 32] >> (bit % 32)) & 1u;
}

void BitArray::ClearAll()
{
    if (mBits != nullptr)
        std::fill(mBits, mBits + mWords, 0u);
}

void BitArray::SetAll()
{
    if (mBits != nullptr)
        std::fill(mBits, mBits + mWords, kAllOnes);
}

void BitArray::ToggleAll()
{
    for (std::uint64_t w = 0; w < mWords; ++w)
        mBits[w] = ~mBits[w];
}

void BitArray::ApplyRange(unsigned int first, unsigned int last, RangeOp op)
{
    const std::uint64_t firstWord = first / 32;
    const std::uint64_t lastWord = last / 32;
    // Only a range whose last word precedes its first word is dropped; within one word, a first
    // bit above the last gives an empty mask and changes nothing.
    if (lastWord < firstWord)
        return;
    // Grows before any write so the last word exists.
    GrowForWord(op == RangeOp::Set ? lastWord : (std::uint64_t(last) + 1) / 32);
    auto apply = [this, op](std::uint64_t w, std::uint32_t mask) {
        switch (op) {
        case RangeOp::Set: mBits[w] |= mask; break;
        case RangeOp::Clear: mBits[w] &= ~mask; break;
        case RangeOp::Toggle: mBits[w] ^= mask; break;
        }
    };
    // For first 5 and last 40, word 0 gets bits 5 to 31, word 1 gets bits 0 to 8, and no full
    // words lie between.
    const std::uint32_t firstMask = MaskFrom(first % 32);
    const std::uint32_t lastMask = MaskThrough(last % 32);
    if (firstWord == lastWord) {
        apply(firstWord, firstMask & lastMask);
        return;
    }
    apply(firstWord, firstMask);
    for (std::uint64_t w = firstWord + 1; w < lastWord; ++w)
        apply(w, kAllOnes);
    apply(lastWord, lastMask);
}

void BitArray::SetRange(unsigned int first, unsigned int last)
{
    ApplyRange(first, last, RangeOp::Set);
}
void BitArray::ClearRange(unsigned int first, unsigned int last)
{
    ApplyRange(first, last, RangeOp::Clear);
}
void BitArray::ToggleRange(unsigned int first, unsigned int last)
{
    ApplyRange(first, last, RangeOp::Toggle);
}

// Scans from (word, bit) upward, skipping words that cannot hold the value.
unsigned int BitArray::ScanForward(bool value, std::uint64_t word, int bit) const
{
    for (std::uint64_t w = word; w < mWords; ++w, bit = 0) {
        // Clears the bits below the start position in the first word; later words start at bit 0.
        std::uint32_t candidates = (value ? mBits[w] : ~mBits[w]) & MaskFrom(static_cast<unsigned int>(bit));
        if (candidates == 0)
            continue;
        // Lowest candidate bit; candidates is nonzero here, as __builtin_ctz requires.
        const int pos = __builtin_ctz(candidates);
        mScanWord = w;
        mScanBit = pos;
        return static_cast<unsigned int>(w * 32 + static_cast<std::uint64_t>(pos));
    }
    // Past the end the cursor stays at mWords, so FindNext keeps returning kNone.
    mScanWord = mWords;
    mScanBit = 0;
    return kNone;
}

unsigned int BitArray::FindFirst(bool value) const
{
    mScanWord = 0;
    mScanBit = 0;
    return ScanForward(value, 0, 0);
}

unsigned int BitArray::FindNext(bool value) const
{
    if (mScanWord >= mWords)
        return kNone;
    // After bit 31 the scan moves to the next word, since MaskFrom(32) would shift by the full
    // width.
    if (mScanBit >= 31)
        return ScanForward(value, mScanWord + 1, 0);
    return ScanForward(value, mScanWord, mScanBit + 1);
}

unsigned int BitArray::FindLast(bool value) const
{
    for (std::uint64_t w = mWords; w > 0; --w) {
        const std::uint32_t candidates = value ? mBits[w - 1] : ~mBits[w - 1];
        if (candidates == 0)
            continue;
        // Highest candidate bit.
        const int pos = 31 - __builtin_clz(candidates);
        mScanWord = w - 1;
        mScanBit = pos;
        return static_cast<unsigned int>((w - 1) * 32 + static_cast<std::uint64_t>(pos));
    }
    mScanWord = mWords;
    mScanBit = 0;
    return kNone;
}

unsigned int BitArray::CountSet() const
{
    // FindLast leaves mScanWord at the last word holding a set bit, so the count stops there; this
    // also moves the scan cursor.
    if (FindLast(true) == kNone)
        return 0;
    std::uint64_t count = 0;
    for (std::uint64_t w = 0; w <= mScanWord; ++w)
        count += static_cast<std::uint64_t>(__builtin_popcount(mBits[w]));
    return static_cast<unsigned int>(count);
}

} // namespace utl
