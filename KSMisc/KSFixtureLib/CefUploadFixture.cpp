#include "KSFixtureLib/CefUploadFixture.h"

#include "Base/Assert.h"

#include <limits>
#include <new>
#include <string>
#include <vector>

namespace lxe {

namespace {

// A converted class's record and import text are markup and repeated
// numbers: compressed they take a fraction of the file's bytes.
QByteArray Compressed(void const* data, std::size_t size)
{
    KS_ASSERT(size <= std::size_t(std::numeric_limits<int>::max()));
    // Qt answers a shortage with an empty array.
    QByteArray compressed = qCompress(static_cast<uchar const*>(data), int(size));
    if (compressed.isEmpty())
        throw std::bad_alloc();
    return compressed;
}

// The compressed form starts with the size of the whole, big-endian.
QByteArray Uncompressed(QByteArray const& compressed)
{
    QByteArray whole = qUncompress(compressed);
    if (whole.isEmpty() && compressed.size() >= 4 && compressed.left(4) != QByteArray(4, '\0'))
        throw std::bad_alloc();
    return whole;
}

} // namespace

CefUploadFixture::CefUploadFixture(FixtureClass& fixtureClass)
    : mManufacturer(fixtureClass.mManufacturer.Str())
{
    std::vector<unsigned char> const record = fixtureClass.AsKSFIX();
    // The record's stream fails only when memory runs short.
    if (record.empty())
        throw std::bad_alloc();
    mRecord = Compressed(record.data(), record.size());
    std::string const& importText = fixtureClass.UploadState().mImportText;
    mImportText = Compressed(importText.data(), importText.size());
}

COMPtr<FixtureClass> CefUploadFixture::Rebuild() const
{
    QByteArray const record = Uncompressed(mRecord);
    COMPtr<FixtureClass> fixtureClass(
        FixtureClass::ReadKSFIX(reinterpret_cast<unsigned char const*>(record.constData()), record.size()));
    if (!fixtureClass)
        throw std::bad_alloc();
    QByteArray const importText = Uncompressed(mImportText);
    fixtureClass->UploadState().mImportText.assign(importText.constData(), importText.size());
    if (!(fixtureClass->mManufacturer.Str() == mManufacturer))
        fixtureClass->mManufacturer.Set(mManufacturer, false);
    return fixtureClass;
}

} // namespace lxe
