#pragma once

// How the item at a position of an index becomes a choice of a discrete
// adjuster: its text and its value.

#include "Base/ComBase.h"
#include "CAF/String/CAFString.h"

class ObjectStringAdapter {
public:
    virtual ~ObjectStringAdapter() = default;

    virtual CAF::String GetText(int position, IUnknown* item) = 0;
    virtual unsigned int GetData(int position, IUnknown* item) = 0;
};

// The item's name (it must be nameable) and its position.
class NamedObjectStringAdapter : public ObjectStringAdapter {
public:
    CAF::String GetText(int position, IUnknown* item) override;
    unsigned int GetData(int position, IUnknown* item) override;
};
