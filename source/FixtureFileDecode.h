#pragma once

// Reading a fixture file whole and decoding it as its head said, once: what
// did not decode says why from that one read. On a thread whose read is
// stopped (sys::StopWhen), reading and decoding end at their next step.

#include "KSEngineBase/Fixture/FixtureClass.h"
#include "source/FixtureFileReason.h"
#include "sys/RegularFile.h"
#include "util/COMPtr.h"

#include <QByteArray>
#include <QString>

namespace fixture_file {

struct Decoded {
    COMPtr<lxe::FixtureClass> fixtureClass;
    // Why the file gave no class; empty when it did, or when the read was stopped.
    QString reason;
};

// goesOn is told after each piece of the file read, and stops it by false.
Decoded ReadAndDecode(QString const& path, FileKind kind, sys::ReadGoesOn const& goesOn);

// A fixture dragged from the library panel: the bytes of a .ksfix file.
Decoded DecodeDragged(QByteArray const& record);

} // namespace fixture_file
