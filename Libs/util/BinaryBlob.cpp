/*
 * Implements a copy-on-write byte buffer where each blob points at one heap Record holding size,
 * capacity, bytes and an atomic count of the blobs sharing it. Copies share the record and raise
 * the count, moves hand it over, and Release lowers it and deletes the record at zero. Writable
 * access runs cow first, which gives the blob its own record while others share it. A blob without
 * a record reads as empty.
 */
#include "util/BinaryBlob.h"

#include "util/Hex.h"

#include "Base/Assert.h"
#include "sys/HexDigit.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <random>
#include <utility>

namespace utl {

struct BinaryBlob::Record {
    std::uint64_t mSize = 0;
    std::uint64_t mCapacity = 0;
    std::unique_ptr<std::uint8_t[]> mData;
    // Starts at zero; the private constructor raises it to one for the first holder.
    std::atomic<std::uint32_t> mRefCount{0};
};

namespace {
// Any seed serves; only its being fixed matters.
constexpr std::uint_fast32_t kRandomSeed = 20240601u;
} // namespace

// Becomes the first holder of a fresh record from NewRecord; the record must not be null.
BinaryBlob::BinaryBlob(Record* record) noexcept : mRecord(record)
{
    ++mRecord->mRefCount;
}

BinaryBlob::BinaryBlob(void const* bytes, std::size_t length) : BinaryBlob(NewRecord(length, length))
{
    if (length != 0)
        std::memcpy(mRecord->mData.get(), bytes, length);
}

BinaryBlob::BinaryBlob(BinaryBlob const& other) noexcept : mRecord(other.mRecord)
{
    if (mRecord)
        ++mRecord->mRefCount;
}

BinaryBlob::BinaryBlob(BinaryBlob&& other) noexcept : mRecord(std::exchange(other.mRecord, nullptr))
{
}

BinaryBlob& BinaryBlob::operator=(BinaryBlob const& other) noexcept
{
    // The copy raises the other record's count before the swap, so self-assignment keeps the
    // count, and the copy's destructor releases the old record.
    BinaryBlob copy(other);
    std::swap(mRecord, copy.mRecord);
    return *this;
}

BinaryBlob& BinaryBlob::operator=(BinaryBlob&& other) noexcept
{
    // After the swap, taken holds the old record and releases it on leaving scope.
    BinaryBlob taken(std::move(other));
    std::swap(mRecord, taken.mRecord);
    return *this;
}

BinaryBlob::~BinaryBlob()
{
    Release();
}

// The unique_ptr frees the record if allocating the bytes throws; the bytes are left
// uninitialized.
BinaryBlob::Record* BinaryBlob::NewRecord(std::size_t size, std::size_t capacity)
{
    auto record = std::make_unique<Record>();
    record->mData.reset(new std::uint8_t[capacity]);
    record->mSize = size;
    record->mCapacity = capacity;
    return record.release();
}

void BinaryBlob::Release() noexcept
{
    // acq_rel ordering lets the holder that drops the count from 1 to 0 see every other holder's
    // writes before deleting.
    if (mRecord && mRecord->mRefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete mRecord;
    mRecord = nullptr;
}

BinaryBlob BinaryBlob::FromHex(char const* text)
{
    const std::size_t textLen = std::strlen(text);
    KS_ASSERT(textLen % 2 == 0);
    BinaryBlob blob(NewRecord(textLen / 2, textLen / 2));
    std::uint8_t* out = blob.mRecord->mData.get();
    // The loop moves the cursor only through Get2Hex, one pair per byte: "01FF" gives 0x01, 0xFF.
    for (char const* cursor = text; *cursor != '\0';)
        *out++ = Get2Hex(cursor);
    return blob;
}

bool BinaryBlob::IsValidHex(char const* text)
{
    std::size_t length = 0;
    for (; text[length] != '\0'; ++length)
        if (!IsHexDigit(text[length]))
            return false;
    // Empty text passes, since zero digits is even; "ABC" fails on its length.
    return length % 2 == 0;
}

BinaryBlob BinaryBlob::MakeRandom(std::size_t n)
{
    // Reseeded on every call, so MakeRandom(4) returns the same four bytes each time.
    std::minstd_rand generator(kRandomSeed);
    std::uniform_int_distribution<int> byteValue(0, 255);
    BinaryBlob blob(NewRecord(n, n));
    std::uint8_t* out = blob.mRecord->mData.get();
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<std::uint8_t>(byteValue(generator));
    return blob;
}

std::string BinaryBlob::AsHex() const
{
    std::string text(2 * size(), '\0');
    sys::WriteLowerHex(text.data(), begin(), size());
    return text;
}

bool BinaryBlob::operator==(BinaryBlob const& other) const
{
    // Same record, including both blobs having none.
    if (mRecord == other.mRecord)
        return true;
    // Size zero is tested before memcmp because begin() is null for a blob without a record.
    return size() == other.size() && (size() == 0 || std::memcmp(begin(), other.begin(), size()) == 0);
}

void BinaryBlob::cow()
{
    // With no record there is nothing shared to copy.
    if (!mRecord || mRecord->mRefCount.load(std::memory_order_acquire) <= 1)
        return;
    // Keeps the capacity; after the swap, own holds the shared record and its destructor drops
    // this blob's share.
    BinaryBlob own(NewRecord(mRecord->mSize, mRecord->mCapacity));
    std::memcpy(own.mRecord->mData.get(), mRecord->mData.get(), mRecord->mSize);
    std::swap(mRecord, own.mRecord);
}

std::size_t BinaryBlob::size() const
{
    return mRecord ? mRecord->mSize : 0;
}

BinaryBlob::const_iterator BinaryBlob::begin() const
{
    return mRecord ? mRecord->mData.get() : nullptr;
}

BinaryBlob::const_iterator BinaryBlob::end() const
{
    return mRecord ? mRecord->mData.get() + mRecord->mSize : nullptr;
}

BinaryBlob::iterator BinaryBlob::begin()
{
    // Writable pointers are handed out only after cow, so writes through them do not reach the
    // other current holders.
    cow();
    return mRecord ? mRecord->mData.get() : nullptr;
}

BinaryBlob::iterator BinaryBlob::end()
{
    cow();
    return mRecord ? mRecord->mData.get() + mRecord->mSize : nullptr;
}

void BinaryBlob::remove(std::size_t sindex, std::size_t eindex)
{
    const std::size_t count = size();
    KS_ASSERT_TEXT(sindex < count, "sindex < mSize");
    KS_ASSERT_TEXT(eindex <= count, "eindex <= mSize");
    // An inverted range would grow the size past the bytes.
    KS_ASSERT(sindex <= eindex);
    // Other holders of a shared record keep their bytes.
    cow();
    std::uint8_t* data = mRecord->mData.get();
    // Shifts the tail down: with size 10, remove(0, 3) moves 7 bytes from index 3 to index 0 and
    // leaves size 7.
    std::memmove(data + sindex, data + eindex, count - eindex);
    mRecord->mSize -= eindex - sindex;
}

} // namespace utl
