#include "CAF/CAFCore/Stream/BinStream.h"

namespace CAFCore {

BinStream::BinStream(std::streambuf* buffer, bool ownsBuffer)
    : mBuffer(buffer), mState(buffer ? 0 : badbit), mOwnsBuffer(ownsBuffer)
{
}

BinStream::~BinStream()
{
    if (mOwnsBuffer)
        delete mBuffer;
}

} // namespace CAFCore
