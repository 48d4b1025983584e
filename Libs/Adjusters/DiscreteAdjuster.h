#pragma once

// ADJ::Discrete: selects one entry of a shared list of choices. Its value
// travels as the selected entry's text. A selection at or beyond the list's end
// (the list shrank under it) reads as no selection.

#include "Adjusters/DiscreteData.h"
#include "Adjusters/NonNumericAdjuster.h"
#include "util/RefCount.h"

namespace ADJ {

class Discrete : public NonNumericAdjuster {
public:
    static constexpr unsigned int kNoSelection = 0xFFFFFFFFu;

    // Takes a reference on the list, which must have been created with new.
    Discrete(LifeTimeControl lifeTime, DiscreteData const& data);
    // The boolean is not used.
    Discrete(LifeTimeControl lifeTime, DiscreteData const& data, unsigned int id, unsigned int msgId, bool);
    Discrete(const Discrete& other) = default;
    ~Discrete() override;

    using NonNumericAdjuster::GetValue;
    using NonNumericAdjuster::Set;
    using NonNumericAdjuster::SetValue;

    // Selects an entry (or none, with kNoSelection): sets the value flag, reports
    // with code 0, tells the observers and hands the entry's value to OnSelect.
    void SetNativeType(unsigned int index);
    // Selects the first entry with the text; a text no entry has changes nothing.
    void Set(char const* text, bool code) override;
    void Set(CAF::String const& text, bool code) override;

    HRESULT SetIndex(unsigned int index) override;
    HRESULT SetVal(unsigned int value) override;
    HRESULT SetString(ICAFString* text, AdjusterFlags flags) override;
    HRESULT GetIndex(unsigned int* index) const override;
    HRESULT GetString(ICAFString** out) override;
    HRESULT GetSelVal(unsigned int* value, ICAFString** text) override;
    HRESULT GetFirstVal(unsigned int* value, ICAFString** text) override;
    HRESULT GetNextVal(unsigned int* value, ICAFString** text) override;
    HRESULT GetIndexVal(unsigned int index, unsigned int* value, ICAFString** text) const override;
    // The value of the walk's entry (GetFirstVal, GetNextVal), not of the selection.
    HRESULT GetVal(unsigned int* value) const override;
    CAF::String Str() const override;

    IAction* CreateSetValAction(unsigned int value, AdjusterFlags flags) override;
    IAction* CreateSetStringAction(ICAFString* text, AdjusterFlags flags) override;
    IAction* CreateIncAction(AdjusterFlags flags) override;
    IAction* CreateDecAction(AdjusterFlags flags) override;
    // The nearest entry to the fraction of the list, the last one for 1; null for an empty list.
    IAction* CreateSetPercentageAction(double fraction, AdjusterFlags flags) override;
    IAction* CreateAction(unsigned int index);

    // What an undo action does: select the index, which may lie beyond a list that shrank.
    void SetByAction(unsigned int index) { Select(index); }

    DiscreteData const& GetData() const { return *mData; }
    unsigned int GetSelIndex() const { return mSelIndex; }

protected:
    // Receives the selected entry's value after every selection of an entry.
    virtual void OnSelect(unsigned int value);

private:
    bool IsSelected() const { return mSelIndex < mData->GetCount(); }
    void Select(unsigned int index);
    void SelectText(CAF::String const& text);
    void HandOut(unsigned int index, unsigned int* value, ICAFString** text) const;

    utl::RefCountPtr<const DiscreteData> mData;
    unsigned int mSelIndex = 0;
    unsigned int mIterIndex = 0;
};

} // namespace ADJ
