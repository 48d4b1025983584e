#pragma once

// Adjuster: the base of every typed, observable parameter value. It is a
// subject whose observers hear each change with the adjuster's event id, and it
// reports each change to its site. How AddRef and Release count is chosen per
// adjuster: not at all (a member of another object), its own count, or the
// site's. Single-threaded: one adjuster is used by one thread at a time.

#include "Adjusters/IAdjuster.h"
#include "CAF/Client/CAFSubject.h"
#include "CAF/Client/Variant/CAFVariant.h"
#include "CAF/String/CAFString.h"

#include <cstdint>
#include <string>

class AdjusterSite;

// x truncated toward zero, saturated at the int limits; 0 for NaN.
int DoubleToInt(double x);

class Adjuster : public IAdjuster, public CAF::Subject {
public:
    enum LifeTimeControl { kLifeTimeNone = 0, kLifeTimeOwn = 1, kLifeTimeSite = 2 };

    // The form in which the value travels as a variant.
    enum MsgDataType {
        kNullMsgDataType = 0,
        kStringMsgDataType = 1,
        kIntMsgDataType = 2,
        kDoubleMsgDataType = 3,
        kDiscreteMsgDataType = 4,
        kIndexMsgDataType = 6,
        kFractionMsgDataType = 7,
        kOneBasedIntMsgDataType = 8,
    };

    // What a change passes to its site: the boolean argument of the setter.
    enum NotifyCode { kNotifyCodeFalse = 0, kNotifyCodeTrue = 1 };

    // Observers hear it, with no data, when range, step, limits or units change.
    static constexpr std::uint32_t kSetupEvent = 0x8fff0000u;

    Adjuster(LifeTimeControl lifeTime, MsgDataType dataType);
    // The boolean is not used.
    Adjuster(LifeTimeControl lifeTime, MsgDataType dataType, unsigned int id, unsigned int msgId, bool);
    // A copy is a new subject without observers, and has no references yet.
    Adjuster(const Adjuster& other);
    Adjuster& operator=(const Adjuster&) = delete;
    virtual ~Adjuster();

    void Init(unsigned int id, unsigned int msgId);

    // ---- IUnknown, for both faces
    HRESULT QueryInterface(const IID& iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // ---- IAdjuster: the defaults that the types keep or override
    unsigned int GetId() override { return mId; }
    HRESULT GetDescription(ICAFString** out) override;
    HRESULT SetString(ICAFString* text, AdjusterFlags flags) override;
    HRESULT GetString(ICAFString** out) override;
    HRESULT SetValue(double value) override;
    double GetValue() override { return Value(); }
    HRESULT SetPercentage(double fraction, AdjusterFlags flags) override;
    double GetPercentage() override { return GetAsFraction(); }
    HRESULT SetValue(CAFVariantRep const* value) override;
    HRESULT GetValue(CAFVariantRep* out) override;
    HRESULT GetVal(unsigned int* value) const override;
    HRESULT SetVal(unsigned int value) override;
    HRESULT GetFirstVal(unsigned int* value, ICAFString** text) override;
    HRESULT GetNextVal(unsigned int* value, ICAFString** text) override;
    HRESULT GetIndexVal(unsigned int index, unsigned int* value, ICAFString** text) const override;
    HRESULT SetIndex(unsigned int index) override;
    HRESULT GetIndex(unsigned int* index) const override;
    HRESULT GetSelVal(unsigned int* value, ICAFString** text) override;
    IAction* CreateSetValAction(unsigned int value, AdjusterFlags flags) override;
    void InitParams(ICAFString* text) override;

    // ---- the value operations of each type
    virtual const CAF::String& GetName() const { return mDescription; }
    virtual void Inc(int n, bool code) = 0;
    virtual void Dec(int n, bool code) = 0;
    virtual void SetValue(double value, bool code) = 0;
    virtual void Set(char const* text, bool code) = 0;
    // Text that may hold any character; the numeric types read its number.
    virtual void Set(CAF::String const& text, bool code);
    virtual void SetAsPercentage(double fraction, bool code) = 0;
    virtual double Value() const = 0;
    virtual CAF::String GetUnits() const = 0;
    virtual CAF::String Str() const = 0;
    virtual bool CanInc() const = 0;
    virtual bool CanDec() const = 0;
    virtual void InitParams(CAF::String const& text);

    // ---- the value as a variant of the data type's form, and back
    CAF::Variant GetValue() const;
    void SetValue(CAF::Variant const& value);

    // ---- notification
    // Reports to the site whatever the notify flag says, then tells the observers.
    void NotifyChange(NotifyCode code);
    // Reports to the site only while the notify flag is set.
    void NotifyChange(bool code);
    void Suspend() { mNotify = false; }
    // Reports one change to the site; the observers are not told.
    void Resume(bool code);

    AdjusterSite* GetSite() const { return mSite; }
    void SetSite(AdjusterSite* site) { mSite = site; }
    unsigned int GetMsgId() const { return mMsgId; }
    MsgDataType GetDataType() const { return mDataType; }
    LifeTimeControl GetLifeTime() const { return mLifeTime; }
    bool HasValue() const { return mHasValue; }
    bool IsNotifying() const { return mNotify; }

    // The adjuster's name; owners assign it directly.
    CAF::String mDescription;

protected:
    // The 8-bit text a number is read from: units up to U+00FF (and the widened
    // bytes U+FF80 to U+FFFF) as their byte, any other character as '?', so no
    // character of another script reads as a digit or prefix.
    static std::string NumberText(CAF::String const& text);
    static std::string NumberText(ICAFString* text);
    // Reports to the site while the notify flag is set.
    void ReportToSite(bool code);
    void NotifyObserversOf(std::uint32_t event);

    bool mHasValue = true;

private:
    MsgDataType mDataType;
    AdjusterSite* mSite = nullptr;
    unsigned int mId = 0;
    unsigned int mMsgId = 0;
    std::int64_t mRefCount = 0;
    LifeTimeControl mLifeTime;
    bool mNotify = true;
};
