/*
 * Implements in-memory stream buffers on std::streambuf's pointers. The output buffer writes
 * through the put area, grows its own malloc'd block with realloc, and remembers the furthest
 * position reached so seeks stay within written bytes. The input buffer points the get area at the
 * caller's bytes and only moves its read position. Both turn a seek into an absolute offset, or
 * -1, through SeekTarget.
 */
#include "CAF/CAFCore/Persist/MemStreamBuf.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

namespace CAFCore {
namespace {

constexpr std::size_t kMinGrowth = 256;

// The new position for a seek within [0, size], or -1.
std::streamoff SeekTarget(std::streamoff off, std::ios_base::seekdir dir, std::streamoff current,
                          std::streamoff size)
{
    const std::streamoff base = dir == std::ios_base::beg ? 0 : dir == std::ios_base::cur ? current : size;
    const std::streamoff target = base + off;
    // Seeking to exactly the end is allowed; e.g. with 10 bytes, cur 4 plus 6 gives 10, while plus
    // 7 gives -1.
    return target < 0 || target > size ? std::streamoff(-1) : target;
}

} // namespace

MemOutBuf::MemOutBuf(std::size_t initialSize) : mGrowable(true)
{
    if (initialSize != 0) {
        mStorage.reset(static_cast<char*>(std::malloc(initialSize)));
        if (!mStorage)
            throw std::bad_alloc();
    }
    SetPut(mStorage.get(), mStorage ? initialSize : 0, 0);
}

MemOutBuf::MemOutBuf(void* buffer, std::size_t size) : mGrowable(false)
{
    SetPut(static_cast<char*>(buffer), size, 0);
}

void MemOutBuf::SetPut(char* begin, std::size_t capacity, std::size_t position)
{
    setp(begin, begin + capacity);
    // pbump takes an int, so a position above INT_MAX is advanced in several steps.
    while (position > 0) {
        const int step = static_cast<int>(std::min<std::size_t>(position, INT_MAX));
        pbump(step);
        position -= static_cast<std::size_t>(step);
    }
}

std::size_t MemOutBuf::Written()
{
    // Position alone drops after a seek back; e.g. write 10 bytes and seek to 4: Written stays 10.
    mEnd = std::max(mEnd, Position());
    return mEnd;
}

bool MemOutBuf::Reserve(std::size_t size)
{
    const std::size_t capacity = static_cast<std::size_t>(epptr() - pbase());
    if (size <= capacity)
        return true;
    if (!mGrowable)
        return false;
    const std::size_t position = Position();
    // Grows to at least double and never below 256 bytes; e.g. a 257th byte in a 256-byte block
    // asks for 512.
    const std::size_t grown = std::max({size, 2 * capacity, kMinGrowth});
    char* storage = static_cast<char*>(std::realloc(mStorage.get(), grown));
    if (!storage)
        return false;
    // realloc has already freed or kept the old block, so the pointer is released rather than
    // freed before taking the new one.
    mStorage.release();
    mStorage.reset(storage);
    SetPut(storage, grown, position);
    return true;
}

MemOutBuf::int_type MemOutBuf::overflow(int_type c)
{
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    if (!Reserve(Position() + 1))
        return traits_type::eof();
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

std::streamsize MemOutBuf::xsputn(char const* s, std::streamsize n)
{
    if (n <= 0)
        return 0;
    const std::size_t wanted = static_cast<std::size_t>(n);
    // A fixed buffer that cannot hold all of s takes what fits, and the short count returned tells
    // the caller.
    Reserve(Position() + wanted);
    const std::size_t count = std::min(wanted, static_cast<std::size_t>(epptr() - pptr()));
    if (count == 0)
        return 0;
    std::memcpy(pptr(), s, count);
    SetPut(pbase(), static_cast<std::size_t>(epptr() - pbase()), Position() + count);
    return static_cast<std::streamsize>(count);
}

MemOutBuf::pos_type MemOutBuf::seekoff(off_type off, std::ios_base::seekdir dir,
                                       std::ios_base::openmode which)
{
    // Only pure output seeks are served; a request that also names the input side fails with -1.
    if (!(which & std::ios_base::out) || (which & std::ios_base::in))
        return pos_type(off_type(-1));
    const std::streamoff target =
        SeekTarget(off, dir, static_cast<std::streamoff>(Position()), static_cast<std::streamoff>(Written()));
    if (target >= 0)
        SetPut(pbase(), static_cast<std::size_t>(epptr() - pbase()), static_cast<std::size_t>(target));
    return pos_type(target);
}

MemOutBuf::pos_type MemOutBuf::seekpos(pos_type pos, std::ios_base::openmode which)
{
    return seekoff(off_type(pos), std::ios_base::beg, which);
}

MemInBuf::MemInBuf(void const* data, std::size_t size)
{
    char* begin = const_cast<char*>(static_cast<char const*>(data));
    setg(begin, begin, begin + size);
}

MemInBuf::pos_type MemInBuf::seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which)
{
    if (!(which & std::ios_base::in) || (which & std::ios_base::out))
        return pos_type(off_type(-1));
    const std::streamoff target = SeekTarget(
        off, dir, static_cast<std::streamoff>(Position()), static_cast<std::streamoff>(egptr() - eback()));
    if (target >= 0)
        setg(eback(), eback() + target, egptr());
    return pos_type(target);
}

MemInBuf::pos_type MemInBuf::seekpos(pos_type pos, std::ios_base::openmode which)
{
    return seekoff(off_type(pos), std::ios_base::beg, which);
}

} // namespace CAFCore
