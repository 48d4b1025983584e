#pragma once

// ADJ::IntBase: an integer value within [min, max] with units. Its kinds:
// ADJ::Int; ADJ::NInt, one-based in variants; ADJ::Bool, 0 or 1, read from the
// text "true" in any case. The engine-side fixture and cell keep theirs in them.

#include "Adjusters/Adjuster.h"

namespace ADJ {

class IntBase : public Adjuster {
public:
    IntBase(LifeTimeControl lifeTime, MsgDataType dataType);
    IntBase(LifeTimeControl lifeTime, MsgDataType dataType, unsigned int id, unsigned int msgId);
    ~IntBase() override;

    using Adjuster::GetValue;
    using Adjuster::Init;
    using Adjuster::InitParams;
    using Adjuster::Set;
    using Adjuster::SetValue;

    // v clamped into [min, max]; max when min exceeds max.
    int Validate(long long v) const;
    void Set(int v, bool code);
    void ValidateAndSet(int v, bool code);
    // Stores v as it is.
    void PrivateSet(int v, bool code);
    // Rounded to the nearest integer, then clamped.
    void SetValue(double x, bool code) override;
    void Set(char const* text, bool code) override;
    void SetAsPercentage(double fraction, bool code) override;
    void Inc(int n, bool code) override;
    void Dec(int n, bool code) override;

    // The values the setters above would store.
    int NewValInc(int n) const;
    int NewValDec(int n) const;
    int NewValSetValue(double x) const;
    int NewValSetAsPercentage(double fraction) const;
    // The decimal number at the start of the text, clamped.
    virtual int NewValSet(char const* text) const;

    double Value() const override { return mValue; }
    CAF::String GetUnits() const override { return mUnits; }
    double GetAsFraction() override;
    bool CanInc() const override { return mValue < mMax; }
    bool CanDec() const override { return mValue > mMin; }
    CAF::String Str() const override;
    static CAF::String IntToString(int n);

    // Stores all four as given and sends the set-up event only.
    void Setup(int min, int max, int value, CAF::String const& units);
    // "min, max": the limits; the value is not clamped and nothing is notified.
    void InitParams(CAF::String const& text) override;
    int GetMin() const { return mMin; }
    int GetMax() const { return mMax; }

    // max - min, at most 10.
    int GetTickCount() override;
    double GetTick(int index) override;

    IAction* CreateSetStringAction(ICAFString* text, AdjusterFlags flags) override;
    IAction* CreateSetValueAction(double value, AdjusterFlags flags) override;
    IAction* CreateSetPercentageAction(double fraction, AdjusterFlags flags) override;
    IAction* CreateIncAction(AdjusterFlags flags) override;
    IAction* CreateDecAction(AdjusterFlags flags) override;

    // What an undo action stores: clamped to the current limits, reported with code 1.
    void SetByAction(int v) { ValidateAndSet(v, true); }

protected:
    int mMin = 1;
    int mMax = 100;
    int mValue = 1;
    CAF::String mUnits;

private:
    IAction* ActionTo(int v);
};

class Int : public IntBase {
public:
    Int(LifeTimeControl lifeTime, unsigned int id, unsigned int msgId);
};

class NInt : public IntBase {
public:
    NInt(LifeTimeControl lifeTime, unsigned int id, unsigned int msgId);
};

class Bool : public IntBase {
public:
    // A member of another object whose event id is its id.
    Bool(unsigned int id, bool value);
    Bool(LifeTimeControl lifeTime, unsigned int id, unsigned int msgId, bool value);

    using IntBase::Init;

    // Limits 0 and 1 and the value, without units; sends the set-up event only.
    void Init(bool value);
    // 1 for "true" in any case, 0 for any other text.
    int NewValSet(char const* text) const override;
};

} // namespace ADJ
