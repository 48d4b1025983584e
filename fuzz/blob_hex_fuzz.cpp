// Arbitrary bytes through the checked hexadecimal path that readers of outside
// text take: IsValidHex first, then decoding. Nothing may reach an assertion,
// and every decoder must agree on the bytes.
#include "util/BinaryBlob.h"
#include "util/Blob.h"
#include "util/BlowFish.h"

#include "Base/Assert.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

constexpr std::size_t kMaxStaticBlobText = 131072;

std::string Lower(char const* text)
{
    std::string lower(text);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

void CheckStaticBlob(char const* text, utl::BinaryBlob const& blob)
{
    if (std::strlen(text) > kMaxStaticBlobText)
        return;
    utl::Blob const* fixed = utl::Blob::FromString(text);
    KS_ASSERT(fixed != nullptr);
    KS_ASSERT(fixed->mSize == blob.size());
    KS_ASSERT(blob.size() == 0 || std::memcmp(fixed->begin(), blob.begin(), blob.size()) == 0);
}

// The enciphered text form deciphers whole blocks of decoded text.
void CheckCipherRoundTrip(utl::BinaryBlob const& blob)
{
    if (blob.size() == 0 || blob.size() % 8 != 0)
        return;
    static const std::uint8_t kKey[32] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                                          17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
    static const utl::BlowFish cipher(kKey, sizeof kKey, utl::SBlock());
    utl::BinaryBlob work = blob;
    cipher.Decrypt(work.begin(), work.size(), utl::BlowFish::ECB);
    cipher.Encrypt(work.begin(), work.size(), utl::BlowFish::ECB);
    KS_ASSERT(work == blob);
}

// Removing from a copy leaves the shared bytes alone.
void CheckRemove(utl::BinaryBlob const& blob)
{
    if (blob.size() == 0)
        return;
    const std::string before = blob.AsHex();
    utl::BinaryBlob copy = blob;
    const std::size_t start = blob[0] % blob.size();
    copy.remove(start, blob.size());
    KS_ASSERT(copy.size() == start);
    KS_ASSERT(blob.AsHex() == before);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    // The readers see zero-terminated text, which ends at the first zero byte.
    const std::string input(reinterpret_cast<char const*>(data), size);
    char const* text = input.c_str();
    if (!utl::BinaryBlob::IsValidHex(text))
        return 0;
    const utl::BinaryBlob blob = utl::BinaryBlob::FromHex(text);
    KS_ASSERT(blob.size() * 2 == std::strlen(text));
    KS_ASSERT(blob.AsHex() == Lower(text));
    CheckStaticBlob(text, blob);
    CheckCipherRoundTrip(blob);
    CheckRemove(blob);
    return 0;
}
