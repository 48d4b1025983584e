#pragma once

// ADJ::DiscreteData: the shared list of choices of discrete adjusters, one
// (text, value) entry per choice in the order added. Values need not be unique;
// lookups take the first match. Shared by an atomic reference count: create it
// with new and hand it to the adjusters, which hold it.

#include "CAF/String/CAFString.h"
#include "util/RefCount.h"

#include <vector>

namespace ADJ {

class DiscreteData : public utl::RefCount {
public:
    static constexpr unsigned int kNotFound = 0xFFFFFFFFu;

    // The 8-bit text is widened byte by byte.
    void AddItem(char const* text, unsigned int value);
    void AddItem(CAF::String const& text, unsigned int value);
    void Clear();

    unsigned int GetCount() const { return static_cast<unsigned int>(mStrings.size()); }
    unsigned int FindString(CAF::String const& text) const;
    unsigned int FindVal(unsigned int value) const;
    // The empty text for index 0 of an empty list.
    CAF::String GetString(unsigned int index) const;
    unsigned int GetData(unsigned int index) const;
    // The entry's text into text; its value as the result.
    unsigned int GetEntry(unsigned int index, CAF::String& text) const;

private:
    std::vector<CAF::String> mStrings;
    std::vector<unsigned int> mItemValues;
};

} // namespace ADJ
