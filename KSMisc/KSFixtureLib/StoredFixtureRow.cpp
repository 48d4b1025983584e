#include "KSFixtureLib/StoredFixtureRow.h"

#include "KSEngineBase/Fixture/Utf8Text.h"
#include "KSFixtureLib/QtText.h"
#include "KSFixtureLib/XLocalDB.h"

#include <QString>

namespace lxe {

QByteArray StoredDataBytes(CAF::String const& text)
{
    const std::string utf8 = ToUtf8(text);
    return QByteArray(utf8.data(), static_cast<int>(utf8.size()));
}

CAF::String StoredDataText(QByteArray const& bytes)
{
    const int end = bytes.indexOf('\0');
    return FromQString(QString::fromUtf8(bytes.constData(), end < 0 ? bytes.size() : end));
}

std::unique_ptr<FixtureClass> DecodeFixtureClass(std::int64_t format, CAF::String const& text,
                                                 unsigned int modificationVersion)
{
    if (format != kFixtureFormatJson && format != kFixtureFormatEncipheredHex)
        throw XLocalDB();
    return std::make_unique<FixtureClass>(static_cast<FixtureFormat>(format), text, modificationVersion);
}

} // namespace lxe
