#include "source/FixtureFileDecode.h"

#include "json++/BoundedParse.h"
#include "json++/cjj.h"
#include "sys/StopWhen.h"

#include <QFile>

#include <new>
#include <string>

namespace fixture_file {
namespace {

// A fixture's JSON text takes at most eight times its size as a tree (its
// values sit under keys of two letters and more, the indented form the
// program writes takes four); a text denser than this is no fixture, and is
// refused before its tree grows past it.
constexpr jsonxx::ParseBounds kFixtureTextBounds{12};


Decoded DecodeJson(std::string& text)
{
    const std::size_t size = text.size();
    jsonxx::ParseEnd end;
    Decoded decoded;
    try {
        decoded.fixtureClass =
            COMPtr<lxe::FixtureClass>(lxe::FixtureClass::FromJsonText(text, kFixtureTextBounds, end));
    } catch (std::bad_alloc const&) {
        throw;
    } catch (sys::ReadStopped const&) {
        throw;
    } catch (...) {
        // A member missing or of another kind, or a value no field takes.
        decoded.reason = NotAFixtureReason();
        return decoded;
    }
    if (end.kind == jsonxx::ParseEnd::kTooDense)
        decoded.reason = TooDenseReason();
    else if (end.kind == jsonxx::ParseEnd::kNotJson)
        decoded.reason = NotJsonReason(end.offset, end.offset >= size);
    return decoded;
}

Decoded DecodeBinary(std::string const& bytes)
{
    Decoded decoded;
    decoded.fixtureClass = COMPtr<lxe::FixtureClass>(
        lxe::FixtureClass::ReadKSFIX(reinterpret_cast<unsigned char const*>(bytes.data()), bytes.size()));
    if (!decoded.fixtureClass.IsValid())
        decoded.reason = DamagedReason();
    return decoded;
}

} // namespace

Decoded ReadAndDecode(QString const& path, FileKind kind, sys::ReadGoesOn const& goesOn)
{
    Decoded decoded;
    try {
        std::string bytes;
        std::string why;
        if (!sys::ReadWholeFile(QFile::encodeName(path).toStdString(), bytes, why,
                                static_cast<std::uint64_t>(kMaxBytes), goesOn)) {
            // It may have grown past the bound since its head was judged.
            if (!sys::StopAsked())
                decoded.reason = QString::fromLocal8Bit(why.c_str());
            return decoded;
        }
        decoded = kind == FileKind::kJson ? DecodeJson(bytes) : DecodeBinary(bytes);
    } catch (std::bad_alloc const&) {
        decoded = Decoded();
        decoded.reason = NoMemoryReason();
    } catch (sys::ReadStopped const&) {
        decoded = Decoded();
    }
    if (sys::StopAsked())
        decoded = Decoded();
    return decoded;
}

Decoded DecodeDragged(QByteArray const& record)
{
    Decoded decoded;
    decoded.fixtureClass = COMPtr<lxe::FixtureClass>(lxe::FixtureClass::ReadKSFIX(
        reinterpret_cast<unsigned char const*>(record.constData()), static_cast<std::size_t>(record.size())));
    return decoded;
}

} // namespace fixture_file
