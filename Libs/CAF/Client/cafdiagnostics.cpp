/*
 * Backs CAFDiags with a single 4096-byte text buffer written through a std::ostream over
 * FixedBuffer, plus helpers that send trace and failed-result records to the debug event
 * observers. FixedBuffer hands the stream all of smBuffer except its last byte, and accepts only a
 * seek back to the start. Each GetStream call clears the stream's state and rewinds it, so every
 * line starts at the buffer's beginning. Times are tick counts measured from the last ResetTime.
 */
#include "CAF/Client/cafdiagnostics.h"

#include "Base/Assert.h"
#include "CAF/Client/CAFObjectDiags.h"
#include "MacWin/my_windows.h"

#include <ostream>
#include <streambuf>

pthread_mutex_t CAFDiags::smCriticalSection = PTHREAD_MUTEX_INITIALIZER;
char CAFDiags::smBuffer[CAFDiags::kBufferSize] = {};
std::uint32_t CAFDiags::mResetTickCount = 0;

namespace {

// Writes into a fixed buffer, all but its last byte; rewinding is the only seek.
class FixedBuffer : public std::streambuf {
public:
    // Holding back the last byte keeps the zero at the end of smBuffer, whatever is written.
    FixedBuffer(char* buffer, std::size_t size) : mBuffer(buffer), mSize(size - 1) { Rewind(); }

protected:
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override
    {
        // Any other seek returns -1, and seekp then sets failbit on the stream.
        if (off != 0 || dir != std::ios_base::beg || !(which & std::ios_base::out))
            return pos_type(off_type(-1));
        Rewind();
        return pos_type(0);
    }
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override
    {
        return seekoff(off_type(pos), std::ios_base::beg, which);
    }

private:
    void Rewind() { setp(mBuffer, mBuffer + mSize); }

    char* mBuffer;
    std::size_t mSize;
};

} // namespace

std::ostream& CAFDiags::GetStream()
{
    static FixedBuffer buffer(smBuffer, kBufferSize);
    static std::ostream smStream(&buffer);
    // The state must be cleared first, because seekp does nothing on a failed stream; a line that
    // filled the buffer would otherwise keep the stream stuck at its end.
    smStream.clear();
    KS_ASSERT(!smStream.bad());
    smStream.seekp(0);
    return smStream;
}

const char* CAFDiags::GetTrace()
{
    return smBuffer;
}

HRESULT CAFDiags::BootLogTrace(const char* text)
{
    ICAFBootLog* bootLog = COMClassObjectAccessor<ICAFBootLog, &CLSID_CAFBootLog>::Get();
    if (!bootLog)
        return E_FAIL;
    return bootLog->Trace(CAF::String(text).GetADIStringINoAddRef());
}

void CAFDiags::Trace(const char* first, const char* second)
{
    CAF::TraceRecord record{first, second};
    Send(CAF::kTraceText, &record);
}

void CAFDiags::FailedHR(HRESULT result, const char* text)
{
    CAF::FailedResultRecord record{result, text};
    Send(CAF::kFailedResult, &record);
}

void CAFDiags::ResetTime()
{
    mResetTickCount = GetTickCount();
}

std::uint32_t CAFDiags::GetTime()
{
    // Unsigned subtraction still gives the right interval when the tick counter wraps past 2^32.
    return GetTickCount() - mResetTickCount;
}

void CAFDiags::Send(std::uint32_t event, void* data)
{
    // The records live on the caller's stack, so observers can use them only during this call;
    // without a debug event source the event is dropped.
    if (ISubject* subject = DebugEventSourceAccessor::Get())
        subject->NotifyObservers(event, data);
}
