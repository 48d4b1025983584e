#pragma once

// The adjuster interface: one typed, observable parameter value with an id.
// Holders reach it through the owning site (IAdjusterSite::GetAdjuster); the
// action factories hand out new actions with a count of 0, or null when the
// type has no such change to make.

#include "Base/ComBase.h"
#include "CAF/CAFCore/Stream/StreamForward.h"
#include "CAF/Client/IAction.h"

struct CAFVariantRep;

inline constexpr _GUID IID_IAdjuster = {
    0xD99FBF63, 0x13D8, 0x45F9, {0x9E, 0x20, 0x25, 0x8D, 0x5D, 0x40, 0x21, 0x02}};

// Passed to the interface setters and action factories; only bit 0 is read, where
// an operation says so: it becomes the change's notify code.
using AdjusterFlags = unsigned int;

struct IAdjuster : IUnknown {
    static const IID& GetIID() { return IID_IAdjuster; }

    virtual unsigned int GetId() = 0;
    virtual HRESULT GetDescription(ICAFString** out) = 0;
    virtual HRESULT SetString(ICAFString* text, AdjusterFlags flags) = 0;
    virtual HRESULT GetString(ICAFString** out) = 0;
    virtual HRESULT SetValue(double value) = 0;
    virtual double GetValue() = 0;
    virtual HRESULT SetPercentage(double fraction, AdjusterFlags flags) = 0;
    virtual double GetPercentage() = 0;
    virtual double GetAsFraction() = 0;
    virtual int GetTickCount() = 0;
    virtual double GetTick(int index) = 0;
    virtual HRESULT SetValue(CAFVariantRep const* value) = 0;
    virtual HRESULT GetValue(CAFVariantRep* out) = 0;

    // The choice operations (E_NOTIMPL where the type has no choices).
    virtual HRESULT GetVal(unsigned int* value) const = 0;
    virtual HRESULT SetVal(unsigned int value) = 0;
    virtual HRESULT GetFirstVal(unsigned int* value, ICAFString** text) = 0;
    virtual HRESULT GetNextVal(unsigned int* value, ICAFString** text) = 0;
    virtual HRESULT GetIndexVal(unsigned int index, unsigned int* value, ICAFString** text) const = 0;
    virtual HRESULT SetIndex(unsigned int index) = 0;
    virtual HRESULT GetIndex(unsigned int* index) const = 0;
    virtual HRESULT GetSelVal(unsigned int* value, ICAFString** text) = 0;

    virtual IAction* CreateSetStringAction(ICAFString* text, AdjusterFlags flags) = 0;
    virtual IAction* CreateSetValueAction(double value, AdjusterFlags flags) = 0;
    virtual IAction* CreateSetPercentageAction(double fraction, AdjusterFlags flags) = 0;
    virtual IAction* CreateIncAction(AdjusterFlags flags) = 0;
    virtual IAction* CreateDecAction(AdjusterFlags flags) = 0;
    virtual IAction* CreateSetValAction(unsigned int value, AdjusterFlags flags) = 0;

    virtual void InitParams(ICAFString* text) = 0;

protected:
    ~IAdjuster() = default;
};
