#pragma once

#include "Base/ComBase.h"

#include <cstdint>
#include <ios>
#include <streambuf>

namespace CAFCore {

// Common part of the primitive binary reader and writer: the buffer they move
// bytes through and a sticky state. Once the state is non-zero every transfer is
// a no-op, so a reader or writer runs to its end and checks the state once.
class BinStream {
public:
    // A failed stream: no buffer, a failed sync, a bad header or trailer.
    static constexpr int badbit = 1;
    // A short read or write, or a failed seek or tell.
    static constexpr int failbit = 4;

    BinStream(std::streambuf* buffer, bool ownsBuffer);
    virtual ~BinStream();
    BinStream(BinStream const&) = delete;
    BinStream& operator=(BinStream const&) = delete;

    std::streambuf* rdbuf() const { return mBuffer; }
    int rdstate() const { return mState; }
    bool good() const { return mState == 0; }
    // ORs the low byte of the argument into the state.
    void setstate(int state) { mState |= state & 0xFF; }
    // Only a stream reset may clear the state.
    void clear() { mState = mBuffer ? 0 : badbit; }

protected:
    // Seeks and tells of one side of the buffer (in for the reader, out for the
    // writer); a failure sets failbit, a failed stream does not move.
    void SeekTo(std::streampos pos, std::ios_base::openmode which);
    void SeekBy(std::streamoff offset, std::ios_base::seekdir dir, std::ios_base::openmode which);
    // -1 once the stream has failed.
    std::streampos Tell(std::ios_base::openmode which);
    HRESULT StateResult() const;

private:
    std::streambuf* mBuffer;
    std::int32_t mState;
    bool mOwnsBuffer;
};

} // namespace CAFCore
