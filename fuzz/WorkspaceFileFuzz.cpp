// Arbitrary bytes read as the workspace file. The first byte picks the path:
// odd takes the rest as the file as it stands; even enciphers the rest as the
// JSON of one record and frames it as a version 1 file, so the class reader
// behind the framing sees arbitrary text too. Decoding never takes more than
// the file declares, and what it takes is written and read back unchanged.
#include "FuzzFramework.h"
#include "KSEngineBase/Fixture/FixtureCipherKey.h"
#include "KSFixtureLib/WorkspaceFile.h"
#include "util/BinaryBlob.h"
#include "util/BlowFish.h"

#include <cstdint>
#include <string>

namespace {

std::string Le32(std::uint32_t value)
{
    std::string bytes;
    for (int shift = 0; shift < 32; shift += 8)
        bytes += static_cast<char>((value >> shift) & 0xFF);
    return bytes;
}

std::string OneRecordFile(std::string plain)
{
    static const utl::BlowFish cipher(lxe::kDefaultFixtureCipherKey.data(),
                                      lxe::kDefaultFixtureCipherKey.size());
    plain.append(8 - plain.size() % 8, ' ');
    utl::BinaryBlob blob(plain.data(), plain.size());
    cipher.Encrypt(blob.begin(), blob.size(), utl::BlowFish::ECB);
    const std::string hex = blob.AsHex();
    return Le32(1) + Le32(1) + Le32(static_cast<std::uint32_t>(hex.size())) + hex;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    fuzzing::StartFrameworkOnce();
    if (size == 0)
        return 0;
    std::string bytes(reinterpret_cast<char const*>(data + 1), size - 1);
    if (data[0] % 2 == 0)
        bytes = OneRecordFile(bytes);
    const lxe::WorkspaceFileContent content = lxe::WorkspaceFile::Decode(bytes.data(), bytes.size());
    lxe::WorkspaceReadReport const& report = content.mReport;
    fuzzing::Check(content.mClasses.size() + report.mRefusedRecords <= report.mDeclaredRecords);
    fuzzing::Check(content.mVersionAccepted || content.mClasses.empty());
    if (!content.mVersionAccepted)
        return 0;

    utl::InterfaceArray<IFixtureClass> classes;
    for (COMPtr<lxe::FixtureClass> const& fixtureClass : content.mClasses)
        classes.Add(fixtureClass.Get());
    const std::string written = lxe::WorkspaceFile::Encode(classes);
    const lxe::WorkspaceFileContent again = lxe::WorkspaceFile::Decode(written.data(), written.size());
    fuzzing::Check(!again.mReport.IsLossy() && again.mClasses.size() == content.mClasses.size());
    utl::InterfaceArray<IFixtureClass> classesAgain;
    for (COMPtr<lxe::FixtureClass> const& fixtureClass : again.mClasses)
        classesAgain.Add(fixtureClass.Get());
    fuzzing::Check(lxe::WorkspaceFile::Encode(classesAgain) == written);
    return 0;
}
