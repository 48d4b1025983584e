#pragma once

// ADJ::Double: a floating-point value kept within [min, max] on the step grid
// that starts at min, with units and an optional SI-prefix text form. The fixture
// class keeps its weight and angles in them.

#include "Adjusters/Adjuster.h"

namespace ADJ {

class Double : public Adjuster {
public:
    Double(LifeTimeControl lifeTime, unsigned int id, unsigned int msgId);
    Double(const Double& other) = default;
    ~Double() override;

    using Adjuster::GetValue;
    using Adjuster::Init;
    using Adjuster::Set;
    using Adjuster::SetValue;

    // Back to the defaults, without notifying; the units stay.
    void Init();

    // v brought into range and onto the grid; nothing stored.
    double Validate(double v) const;
    void SetValue(double v, bool code) override;
    void ValidateAndSet(double v, bool code);
    // Stores v as it is.
    void PrivateSet(double v, bool code);
    // The number of the text; with the prefix form a letter after it scales it,
    // and a bare number is taken in the default prefix.
    void Set(char const* text, bool code) override;
    void SetAsPercentage(double fraction, bool code) override;
    // One step; the count is not used.
    void Inc(int, bool code) override;
    void Dec(int, bool code) override;

    // The values the setters above would store.
    double NewValInc() const;
    double NewValDec() const;
    double NewValSetValue(double v) const;
    double NewValSet(char const* text) const;
    double NewValSetAsPercentage(double fraction) const;

    double Value() const override { return mValue; }
    CAF::String GetUnits() const override { return mUnits; }
    double GetAsFraction() override;
    bool CanInc() const override;
    bool CanDec() const override;
    CAF::String Str() const override;

    // Stores the range, brings the value into it, reports the value change with
    // code 0 and then sends the set-up event.
    void SetRange(double min, double max, double step);
    void SetPrefixRange(char lowest, char highest);
    double GetMin() const { return mMin; }
    double GetMax() const { return mMax; }
    double GetStep() const { return mStep; }
    int GetLowestPower() const { return mLowestPower; }
    int GetHighestPower() const { return mHighestPower; }

    // At most 10.
    int GetTickCount() override;
    double GetTick(int index) override;

    IAction* CreateSetStringAction(ICAFString* text, AdjusterFlags flags) override;
    IAction* CreateSetValueAction(double value, AdjusterFlags flags) override;
    IAction* CreateSetPercentageAction(double fraction, AdjusterFlags flags) override;
    IAction* CreateIncAction(AdjusterFlags flags) override;
    IAction* CreateDecAction(AdjusterFlags flags) override;

    // What an undo action stores: brought into the current range, reported with code 0.
    void SetByAction(double v) { ValidateAndSet(v, false); }

    // Assigned directly by the owner.
    CAF::String mUnits;
    char mDefaultPrefix = '\0';
    bool mUsePrefix = false;

private:
    IAction* ActionTo(double v);

    double mValue;
    double mMin;
    double mMax;
    double mStep;
    int mLowestPower;
    int mHighestPower;
};

} // namespace ADJ
