/*
 * Holds the buffer and sticky state shared by the binary reader and writer, and performs the seeks
 * and tells for either side. Any failed transfer leaves the stream non-good from then on.
 */
#include "CAF/CAFCore/Stream/BinStream.h"

namespace CAFCore {

// A null buffer starts the stream with badbit set, so the seek and tell methods never dereference
// it.
BinStream::BinStream(std::streambuf* buffer, bool ownsBuffer)
    : mBuffer(buffer), mState(buffer ? 0 : badbit), mOwnsBuffer(ownsBuffer)
{
}

BinStream::~BinStream()
{
    // Only an owned buffer is deleted; a borrowed one stays with its owner.
    if (mOwnsBuffer)
        delete mBuffer;
}

void BinStream::SeekTo(std::streampos pos, std::ios_base::openmode which)
{
    if (good() && mBuffer->pubseekpos(pos, which) == std::streampos(-1))
        setstate(failbit);
}

void BinStream::SeekBy(std::streamoff offset, std::ios_base::seekdir dir, std::ios_base::openmode which)
{
    if (good() && mBuffer->pubseekoff(offset, dir, which) == std::streampos(-1))
        setstate(failbit);
}

std::streampos BinStream::Tell(std::ios_base::openmode which)
{
    if (!good())
        return std::streampos(-1);
    const std::streampos pos = mBuffer->pubseekoff(0, std::ios_base::cur, which);
    // Failure sets failbit and still returns -1, so later tells return -1 without touching the
    // buffer.
    if (pos == std::streampos(-1))
        setstate(failbit);
    return pos;
}

HRESULT BinStream::StateResult() const
{
    return good() ? S_OK : E_FAIL;
}

} // namespace CAFCore
