#pragma once

// How a fixture class's stored form sits in the cache: its text as UTF-8
// bytes of the data blob (the enciphered form is ASCII either way), and the
// class decoded from a stored or downloaded row.

#include "KSEngineBase/Fixture/FixtureClass.h"

#include <QByteArray>

#include <memory>

namespace lxe {

QByteArray StoredDataBytes(CAF::String const& text);
// Up to the first zero byte; bytes that are no UTF-8 become U+FFFD.
CAF::String StoredDataText(QByteArray const& bytes);

// Throws XLocalDB for a format other than JSON or the enciphered text, and
// the class's own decoding failure for data that does not decode.
std::unique_ptr<FixtureClass> DecodeFixtureClass(std::int64_t format, CAF::String const& text,
                                                 unsigned int modificationVersion);

// The same for the stored bytes themselves.
std::unique_ptr<FixtureClass> DecodeStoredClass(std::int64_t format, QByteArray const& bytes,
                                                unsigned int modificationVersion);

} // namespace lxe
