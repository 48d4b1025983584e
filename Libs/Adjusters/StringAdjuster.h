#pragma once

// ADJ::StringAdjuster: a text value, such as a fixture's name or manufacturer.
// Setting the text tells no one: owners read Str() when they need it. The text
// keeps every UTF-16 unit it is given.

#include "Adjusters/Adjuster.h"

namespace ADJ {

class StringAdjuster : public Adjuster {
public:
    // A member of another object whose event id is its id.
    explicit StringAdjuster(unsigned int id);
    StringAdjuster(LifeTimeControl lifeTime, unsigned int id, unsigned int msgId);
    StringAdjuster(const StringAdjuster& other) = default;
    ~StringAdjuster() override;

    using Adjuster::GetValue;
    using Adjuster::Set;
    using Adjuster::SetValue;

    // Replaces the text (8-bit text widened byte by byte); no notification.
    void Set(char const* text, bool code) override;
    void Set(CAF::String const& text, bool code) override;
    // The text while the value flag is set, else empty.
    CAF::String Str() const override;

    // Text has no number: these do nothing or give nothing.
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

    // Null when the text equals the current one in every unit.
    IAction* CreateSetStringAction(ICAFString* text, AdjusterFlags flags) override;
    IAction* CreateSetValueAction(double, AdjusterFlags) override { return nullptr; }
    IAction* CreateSetPercentageAction(double, AdjusterFlags) override { return nullptr; }
    IAction* CreateIncAction(AdjusterFlags) override { return nullptr; }
    IAction* CreateDecAction(AdjusterFlags) override { return nullptr; }

    // What an undo action stores: the text, silently.
    void SetByAction(CAF::String const& text) { mText = text; }

private:
    CAF::String mText;
};

} // namespace ADJ
