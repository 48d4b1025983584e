#include "KSFixtureLib/StoredFixtureRow.h"

#include "CAF/String/StringText.h"
#include "KSEngineBase/Fixture/Utf8Text.h"
#include "KSFixtureLib/QtText.h"
#include "KSFixtureLib/XLocalDB.h"

#include <QString>

#include <string>

namespace lxe {

namespace {

// Up to the first zero byte.
int StoredLength(QByteArray const& bytes)
{
    const int end = bytes.indexOf('\0');
    return end < 0 ? bytes.size() : end;
}

} // namespace

QByteArray StoredDataBytes(CAF::String const& text)
{
    const std::string utf8 = ToUtf8(text);
    return QByteArray(utf8.data(), static_cast<int>(utf8.size()));
}

CAF::String StoredDataText(QByteArray const& bytes)
{
    return FromQString(QString::fromUtf8(bytes.constData(), StoredLength(bytes)));
}

std::unique_ptr<FixtureClass> DecodeFixtureClass(std::int64_t format, CAF::String const& text,
                                                 unsigned int modificationVersion)
{
    if (format != kFixtureFormatJson && format != kFixtureFormatEncipheredHex)
        throw XLocalDB();
    return std::make_unique<FixtureClass>(static_cast<FixtureFormat>(format), text, modificationVersion);
}

std::unique_ptr<FixtureClass> DecodeStoredClass(std::int64_t format, QByteArray const& bytes,
                                                unsigned int modificationVersion)
{
    if (format != kFixtureFormatEncipheredHex)
        return DecodeFixtureClass(format, StoredDataText(bytes), modificationVersion);
    // Hexadecimal digits are their own text: decoded straight from the bytes
    // (which end at a zero byte), a large definition spares a copy of itself,
    // and its two wide copies, each twice its size, and a scan for the zero.
    try {
        return std::make_unique<FixtureClass>(bytes.constData(), modificationVersion);
    } catch (...) {
        // A byte that is no ASCII stops the digits at once; read as text, the
        // low bytes of its characters are the digits.
        const auto length = static_cast<std::size_t>(StoredLength(bytes));
        if (CAF::text::IsAscii(bytes.constData(), length))
            throw;
    }
    return DecodeFixtureClass(format, StoredDataText(bytes), modificationVersion);
}

} // namespace lxe
