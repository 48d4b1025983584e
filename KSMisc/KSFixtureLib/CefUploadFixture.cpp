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
    return qCompress(static_cast<uchar const*>(data), int(size));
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
    QByteArray const record = qUncompress(mRecord);
    COMPtr<FixtureClass> fixtureClass(
        FixtureClass::ReadKSFIX(reinterpret_cast<unsigned char const*>(record.constData()), record.size()));
    if (!fixtureClass)
        return fixtureClass;
    QByteArray const importText = qUncompress(mImportText);
    fixtureClass->UploadState().mImportText.assign(importText.constData(), importText.size());
    if (!(fixtureClass->mManufacturer.Str() == mManufacturer))
        fixtureClass->mManufacturer.Set(mManufacturer, false);
    return fixtureClass;
}

} // namespace lxe
