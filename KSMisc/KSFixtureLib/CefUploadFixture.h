#pragma once

// lxe::CefUploadFixture: a converted CEF fixture as an upload keeps it until
// its turn: the class's full record and its import text, each compressed, and
// the manufacturer the upload is to send. The class is built again whole when
// it is sent, so a file of thousands of fixtures holds only one at a time.

#include "CAF/String/CAFString.h"
#include "KSEngineBase/Fixture/FixtureClass.h"
#include "util/COMPtr.h"

#include <QByteArray>

namespace lxe {

class CefUploadFixture {
public:
    explicit CefUploadFixture(FixtureClass& fixtureClass);

    CAF::String const& Manufacturer() const { return mManufacturer; }
    // The name the server is to know the maker by (the manufacturer check may rename it).
    void SetManufacturer(CAF::String const& name) { mManufacturer = name; }
    // The class as it was converted, with its import text and the manufacturer
    // set here. The record read back when it was made: one that does not now
    // met a shortage of memory, thrown as std::bad_alloc.
    COMPtr<FixtureClass> Rebuild() const;

private:
    QByteArray mRecord;
    QByteArray mImportText;
    CAF::String mManufacturer;
};

} // namespace lxe
