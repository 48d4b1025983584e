#pragma once

// ADJ::StringAdjuster: a text value, such as a fixture's name or manufacturer.
// Setting the text tells no one: owners read Str() when they need it. The text
// keeps every UTF-16 unit it is given.

#include "Adjusters/NonNumericAdjuster.h"

namespace ADJ {

class StringAdjuster : public NonNumericAdjuster {
public:
    // A member of another object whose event id is its id.
    explicit StringAdjuster(unsigned int id);
    StringAdjuster(LifeTimeControl lifeTime, unsigned int id, unsigned int msgId);
    StringAdjuster(const StringAdjuster& other) = default;
    ~StringAdjuster() override;

    using NonNumericAdjuster::GetValue;
    using NonNumericAdjuster::Set;
    using NonNumericAdjuster::SetValue;

    // Replaces the text (8-bit text widened byte by byte); no notification.
    void Set(char const* text, bool code) override;
    void Set(CAF::String const& text, bool code) override;
    // The text while the value flag is set, else empty.
    CAF::String Str() const override;

    // Null when the text equals the current one in every unit.
    IAction* CreateSetStringAction(ICAFString* text, AdjusterFlags flags) override;

    // What an undo action stores: the text, silently.
    void SetByAction(CAF::String const& text) { mText = text; }

private:
    CAF::String mText;
};

} // namespace ADJ
