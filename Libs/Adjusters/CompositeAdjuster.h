#pragma once

// CompositeAdjuster: stands in front of a list of adjusters, reading from the
// first and writing to all; its actions are composite actions of the members'
// own. Holds one reference on each member. It has no variant form.

#include "Adjusters/Adjuster.h"
#include "util/COMArray.h"

class CompositeAdjuster : public Adjuster {
public:
    CompositeAdjuster(LifeTimeControl lifeTime, unsigned int id);
    CompositeAdjuster(const CompositeAdjuster&) = delete;
    ~CompositeAdjuster() override;

    using Adjuster::GetValue;
    using Adjuster::Set;
    using Adjuster::SetValue;

    // The first member also gives the composite its description.
    void Add(IAdjuster* adj);
    void Flush();
    unsigned int Count() const { return mAdjusters.Count(); }

    // ---- reading, from the first member
    double GetValue() override;
    double Value() const override;
    double GetAsFraction() override;
    int GetTickCount() override;
    double GetTick(int index) override;
    HRESULT GetVal(unsigned int* value) const override;
    HRESULT GetIndex(unsigned int* index) const override;
    HRESULT GetIndexVal(unsigned int index, unsigned int* value, ICAFString** text) const override;
    HRESULT GetFirstVal(unsigned int* value, ICAFString** text) override;
    HRESULT GetNextVal(unsigned int* value, ICAFString** text) override;
    HRESULT GetSelVal(unsigned int* value, ICAFString** text) override;
    CAF::String GetUnits() const override;
    CAF::String Str() const override;
    // The members' common text, or the empty text when they differ.
    HRESULT GetString(ICAFString** out) override;

    // ---- writing, to every member
    HRESULT SetString(ICAFString* text, AdjusterFlags flags) override;
    HRESULT SetVal(unsigned int value) override;
    HRESULT SetIndex(unsigned int index) override;
    HRESULT SetValue(double value) override;
    void SetAsPercentage(double fraction, bool code) override;

    // ---- a composite action of every member's own, never null
    IAction* CreateSetStringAction(ICAFString* text, AdjusterFlags flags) override;
    IAction* CreateSetValueAction(double value, AdjusterFlags flags) override;
    IAction* CreateSetPercentageAction(double fraction, AdjusterFlags flags) override;
    IAction* CreateIncAction(AdjusterFlags flags) override;
    IAction* CreateDecAction(AdjusterFlags flags) override;

    void Inc(int, bool) override {}
    void Dec(int, bool) override {}
    void SetValue(double, bool) override {}
    void Set(char const*, bool) override {}
    bool CanInc() const override { return false; }
    bool CanDec() const override { return false; }

private:
    IAdjuster* First() const;
    template <class Make>
    IAction* Collect(Make make);

    utl::InterfaceArray<IAdjuster> mAdjusters;
};
