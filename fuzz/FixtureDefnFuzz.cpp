#include "CAF/CAFCore/CafCore.h"
#include "CAF/CAFCore/Persist/CAFStreams.h"
#include "CAF/CAFCore/Persist/IBinStreamClasses.h"
#include "CAF/Client/CafIds.h"
#include "CAF/Client/Errors/CAFX.h"
#include "CAF/Client/ObjectFactoryAccess.h"
#include "KSEngineBase/Fixture/FixtureDefn.h"
#include "MacWin/my_windows.h"
#include "json++/cjj.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;
using OutStreamClass =
    ObjectFactoryClassObjectAccessor<IBinOutStreamClass, StaticTypeIdClass<CAFCore::kBinOutStreamClassId>>;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void StartFramework()
{
    static const bool started = [] {
        CoInitialize(0);
        CAFCore::InitCAFCore();
        return true;
    }();
    (void)started;
}

// The definition's record after a current stream header.
Bytes Record(lxe::FixtureDefn const& defn)
{
    IBinOutStream* stream = nullptr;
    OutStreamClass::Get()->CreateGrowableMemStream(9192, &stream);
    CAF::OutStream out(stream);
    stream->Release();
    defn.Write(out);
    unsigned int size = 0;
    auto const* data = static_cast<unsigned char const*>(out.GetBuffer(&size));
    return Bytes(data, data + size);
}

// A definition read from a whole stream, or null when it is refused.
std::unique_ptr<lxe::FixtureDefn> FromRecord(Bytes bytes)
{
    auto defn = std::make_unique<lxe::FixtureDefn>();
    try {
        CAF::InStream in(bytes.data(), bytes.size());
        if (!in.IsValid())
            return nullptr;
        defn->Read(in);
        if (FAILED(in->StreamState()))
            return nullptr;
    } catch (const CAF::XCAF&) {
        return nullptr;
    }
    return defn;
}

std::unique_ptr<lxe::FixtureDefn> FromJson(std::string const& text)
{
    jsonxx::Object json;
    if (!json.parse(text))
        return nullptr;
    auto defn = std::make_unique<lxe::FixtureDefn>();
    try {
        defn->FromJson(json);
    } catch (const jsonxx::cjj::XJson&) {
        return nullptr;
    }
    return defn;
}

std::string JsonText(lxe::FixtureDefn const& defn)
{
    jsonxx::Object json;
    defn.ToJson(json);
    return json.json();
}

// Whatever was read is used as the program would: checked, copied, queried.
void Use(lxe::FixtureDefn const& defn)
{
    std::ostringstream report;
    defn.IntegrityCheck(report);
    const lxe::FixtureDefn copy(defn);
    Check(JsonText(copy) == JsonText(defn));
    for (unsigned int m = 0; m < defn.GetModeCount(); ++m) {
        lxe::FixtureModeDefn const& mode = *defn.GetMode(m);
        mode.getDefaultType();
        defn.GetNumDmxChannels(m);
        try {
            mode.GetDefinedChannels();
        } catch (const std::string&) {
        }
        for (unsigned int c = 0; c < mode.GetCellCount(); ++c) {
            lxe::FixtureAttributes const& set = *mode.GetCell(c)->GetAttributeSet();
            set.GetDefinedAttrsStr();
            set.GetLastChannel();
            for (unsigned int a = 0; a < set.GetCount(); ++a)
                set.GetAt(a)->GetAttributeValues();
        }
    }
}

} // namespace

// The first byte chooses the form: even bytes read the rest as a definition
// record (after a stream header), odd bytes as definition JSON. Anything that
// reads must write out in a form that reads back to the same text or bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    StartFramework();
    if (data[0] % 2 == 0) {
        Bytes bytes = {0xAA, 0xAA, 0x09, 0x55, 0x03, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        bytes.insert(bytes.end(), data + 1, data + size);
        const auto defn = FromRecord(bytes);
        if (!defn)
            return 0;
        Use(*defn);
        // Old records come back as version 4, which names unnamed modes on
        // reading: from the second writing on, the bytes must stay the same.
        const auto once = FromRecord(Record(*defn));
        Check(once != nullptr);
        const Bytes written = Record(*once);
        const auto again = FromRecord(written);
        Check(again != nullptr);
        Check(Record(*again) == written);
        return 0;
    }
    const auto defn = FromJson(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    if (!defn)
        return 0;
    Use(*defn);
    const std::string text = JsonText(*defn);
    const auto again = FromJson(text);
    Check(again != nullptr);
    Check(JsonText(*again) == text);
    return 0;
}
