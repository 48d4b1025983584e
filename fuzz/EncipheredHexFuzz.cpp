// Arbitrary text read as the enciphered form of a fixture class, as the
// workspace file, the caches and the servers supply it. The first byte picks
// the path: odd reads the rest as it stands (hexadecimal text from outside);
// even enciphers the rest as JSON text first, so the reader behind the cipher
// sees arbitrary plain text too. Only the documented failures may happen.
#include "CAF/Client/Errors/CAFX.h"
#include "FuzzFramework.h"
#include "KSEngineBase/Fixture/FixtureCipherKey.h"
#include "KSEngineBase/Fixture/FixtureClass.h"
#include "json++/cjj.h"
#include "util/BinaryBlob.h"
#include "util/BlowFish.h"
#include "util/COMPtr.h"

#include <cstdint>
#include <string>

namespace {

std::string Enciphered(std::string plain)
{
    static const utl::BlowFish cipher(lxe::kDefaultFixtureCipherKey.data(),
                                      lxe::kDefaultFixtureCipherKey.size());
    plain.append(8 - plain.size() % 8, ' ');
    utl::BinaryBlob blob(plain.data(), plain.size());
    cipher.Encrypt(blob.begin(), blob.size(), utl::BlowFish::ECB);
    return blob.AsHex();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    fuzzing::StartFrameworkOnce();
    if (size == 0)
        return 0;
    std::string text(reinterpret_cast<char const*>(data + 1), size - 1);
    if (data[0] % 2 == 0)
        text = Enciphered(text);
    COMPtr<lxe::FixtureClass> fixtureClass;
    try {
        fixtureClass = new lxe::FixtureClass(lxe::kFixtureFormatEncipheredHex, CAF::String(text.c_str()), 0);
    } catch (int code) {
        fuzzing::Check(code == 0);
        return 0;
    } catch (jsonxx::cjj::XJson const&) {
        return 0;
    } catch (CAF::XCAF const&) {
        return 0;
    }
    const CAF::String again = fixtureClass->AsEncryptedHex();
    const COMPtr<lxe::FixtureClass> back(new lxe::FixtureClass(lxe::kFixtureFormatEncipheredHex, again, 0));
    fuzzing::Check(back->AsEncryptedHex() == again);
    return 0;
}
