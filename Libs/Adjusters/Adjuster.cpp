/*
 * Implements the behaviour that every adjuster type shares. AddRef and Release follow the lifetime
 * mode. The IAdjuster calls forward to the type's virtual value operations, and the list and index
 * calls return E_NOTIMPL. Changes are reported to the site and to the observers. Text is narrowed
 * to bytes before a numeric type reads it.
 */
#include "Adjusters/Adjuster.h"

#include "Adjusters/AdjusterSite.h"
#include "Base/Assert.h"
#include "CAF/Client/QueryAnswer.h"
#include "util/SIUnits.h"

#include <cstring>

int DoubleToInt(double x)
{
    return SIUnits::DoubleToInt1(x);
}

Adjuster::Adjuster(LifeTimeControl lifeTime, MsgDataType dataType) : mDataType(dataType), mLifeTime(lifeTime)
{
}

Adjuster::Adjuster(LifeTimeControl lifeTime, MsgDataType dataType, unsigned int id, unsigned int msgId, bool)
    : mDataType(dataType), mId(id), mMsgId(msgId), mLifeTime(lifeTime)
{
}

Adjuster::Adjuster(const Adjuster& other)
    : IAdjuster(), CAF::Subject(), mDescription(other.mDescription), mHasValue(other.mHasValue),
      mDataType(other.mDataType), mSite(other.mSite), mId(other.mId), mMsgId(other.mMsgId),
      mLifeTime(other.mLifeTime), mNotify(other.mNotify)
{
}

Adjuster::~Adjuster() = default;

void Adjuster::Init(unsigned int id, unsigned int msgId)
{
    mId = id;
    mMsgId = msgId;
}

// ---- IUnknown

// Holders reach the IAdjuster face through the site, not by query.
HRESULT Adjuster::QueryInterface(const IID& iid, void** out)
{
    return CAF::AnswerQuery(static_cast<ISubject*>(this), iid, out, {&IID_ISubject});
}

ULONG Adjuster::AddRef()
{
    // kLifeTimeOwn counts in mRefCount. kLifeTimeSite forwards to the site, so mSite must be set
    // before the first AddRef. Any other mode returns 1 and leaves the lifetime to the owning
    // object.
    switch (mLifeTime) {
    case kLifeTimeOwn: return static_cast<ULONG>(++mRefCount);
    case kLifeTimeSite: KS_ASSERT(mSite); return mSite->AddRef();
    default: return 1;
    }
}

ULONG Adjuster::Release()
{
    switch (mLifeTime) {
    case kLifeTimeOwn: {
        // The count is kept in a local, so nothing of this is read after the delete at zero.
        const std::int64_t count = --mRefCount;
        if (count == 0)
            delete this;
        return static_cast<ULONG>(count);
    }
    case kLifeTimeSite: KS_ASSERT(mSite); return mSite->Release();
    default: return 1;
    }
}

// ---- IAdjuster defaults

HRESULT Adjuster::GetDescription(ICAFString** out)
{
    mDescription.GetADIStringI(out);
    return S_OK;
}

HRESULT Adjuster::SetString(ICAFString* text, AdjusterFlags)
{
    // The flags are ignored, and the change always reaches the type with code true.
    Set(CAF::String(text), true);
    return S_OK;
}

HRESULT Adjuster::GetString(ICAFString** out)
{
    Str().GetADIStringI(out);
    return S_OK;
}

HRESULT Adjuster::SetValue(double value)
{
    // Forwards to the type's two-argument SetValue with code true.
    SetValue(value, true);
    return S_OK;
}

HRESULT Adjuster::SetPercentage(double fraction, AdjusterFlags flags)
{
    // Only bit 0 of the flags reaches the type, as the code: flags 3 pass true, flags 2 pass
    // false.
    SetAsPercentage(fraction, (flags & 1u) != 0);
    return S_OK;
}

HRESULT Adjuster::GetVal(unsigned int*) const
{
    return E_NOTIMPL;
}
HRESULT Adjuster::SetVal(unsigned int)
{
    return E_NOTIMPL;
}
HRESULT Adjuster::GetFirstVal(unsigned int*, ICAFString**)
{
    return E_NOTIMPL;
}
HRESULT Adjuster::GetNextVal(unsigned int*, ICAFString**)
{
    return E_NOTIMPL;
}
HRESULT Adjuster::GetIndexVal(unsigned int, unsigned int*, ICAFString**) const
{
    return E_NOTIMPL;
}
HRESULT Adjuster::SetIndex(unsigned int)
{
    return E_NOTIMPL;
}
HRESULT Adjuster::GetIndex(unsigned int*) const
{
    return E_NOTIMPL;
}
HRESULT Adjuster::GetSelVal(unsigned int*, ICAFString**)
{
    return E_NOTIMPL;
}
IAction* Adjuster::CreateSetValAction(unsigned int, AdjusterFlags)
{
    return nullptr;
}

void Adjuster::InitParams(ICAFString* text)
{
    // Wraps the text and calls the CAF::String overload, which the base leaves empty.
    InitParams(CAF::String(text));
}

void Adjuster::InitParams(CAF::String const&)
{
}

void Adjuster::Set(CAF::String const& text, bool code)
{
    // The numeric types override the char const* Set, so this overload narrows the text first.
    Set(NumberText(text).c_str(), code);
}

std::string Adjuster::NumberText(CAF::String const& text)
{
    std::string bytes;
    bytes.reserve(text.Len());
    // Stops at the first zero unit, so text.A must be zero-terminated. For example, U+0041 gives
    // 'A', U+FF85 gives the byte 0x85, and U+0660 gives '?'.
    for (const char16_t* p = text.A; *p != 0; ++p) {
        const bool byte = *p <= 0xFF || *p >= 0xFF80;
        bytes += byte ? static_cast<char>(*p & 0xFF) : '?';
    }
    return bytes;
}

std::string Adjuster::NumberText(ICAFString* text)
{
    return NumberText(CAF::String(text));
}

// ---- notification

void Adjuster::ReportToSite(bool code)
{
    // Both a site and the notify flag are needed; while suspended, the change is not reported.
    if (mSite != nullptr && mNotify)
        mSite->OnAdjusterChange(this, code ? kNotifyCodeTrue : kNotifyCodeFalse);
}

void Adjuster::NotifyObserversOf(std::uint32_t event)
{
    NotifyObservers(event, nullptr);
}

void Adjuster::NotifyChange(NotifyCode code)
{
    if (mSite != nullptr)
        mSite->OnAdjusterChange(this, code);
    // Observers hear mMsgId as the event whether or not notification is suspended.
    NotifyObserversOf(mMsgId);
}

void Adjuster::NotifyChange(bool code)
{
    // Unlike the NotifyCode overload, this one's site report respects Suspend; the observers are
    // told either way.
    ReportToSite(code);
    NotifyObserversOf(mMsgId);
}

void Adjuster::Resume(bool code)
{
    // The flag is set before the report, so later ReportToSite calls reach the site again. This
    // report is sent whether or not anything changed while suspended.
    mNotify = true;
    if (mSite != nullptr)
        mSite->OnAdjusterChange(this, code ? kNotifyCodeTrue : kNotifyCodeFalse);
}
