#pragma once

// ADJ::NonNumericAdjuster: the common ground of the text and choice adjusters,
// whose values have no number: the numeric operations do nothing or give
// nothing, and make no actions.

#include "Adjusters/Adjuster.h"

namespace ADJ {

class NonNumericAdjuster : public Adjuster {
public:
    using Adjuster::Adjuster;
    using Adjuster::SetValue;

    void Inc(int, bool) override {}
    void Dec(int, bool) override {}
    void SetValue(double, bool) override {}
    void SetAsPercentage(double, bool) override {}
    double Value() const override { return 0.0; }
    double GetAsFraction() override { return 0.0; }
    int GetTickCount() override { return 0; }
    double GetTick(int) override { return 0.0; }
    CAF::String GetUnits() const override { return CAF::String(); }
    bool CanInc() const override { return false; }
    bool CanDec() const override { return false; }

    IAction* CreateSetValueAction(double, AdjusterFlags) override { return nullptr; }
    IAction* CreateSetPercentageAction(double, AdjusterFlags) override { return nullptr; }
    IAction* CreateIncAction(AdjusterFlags) override { return nullptr; }
    IAction* CreateDecAction(AdjusterFlags) override { return nullptr; }
};

} // namespace ADJ
