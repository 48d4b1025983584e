/*
 * Runs a cipher round trip once at start-up, through the constructor of a namespace-scope
 * instance. It enciphers a copy of 32 random bytes in ECB mode with a fixed four-byte key, asserts
 * that the copy changed, then deciphers it and asserts that it equals the original again.
 */
#include "util/TestBlowfish.h"

#include "util/BinaryBlob.h"
#include "util/BlowFish.h"

#include "Base/Assert.h"

namespace utl {

namespace {
// Any key serves the self-test.
constexpr std::uint32_t kTestKey = 0x5EC7B10Fu;
} // namespace

TestBlowfish::TestBlowfish()
{
    // The key bytes are taken most significant first.
    const std::uint8_t key[4] = {std::uint8_t(kTestKey >> 24),
                                 std::uint8_t(kTestKey >> 16),
                                 std::uint8_t(kTestKey >> 8),
                                 std::uint8_t(kTestKey)};
    const BlowFish cipher(key, sizeof key, SBlock());
    BinaryBlob test1 = BinaryBlob::MakeRandom(32);
    BinaryBlob test2 = test1;
    test2.cow();
    cipher.Encrypt(test2.begin(), test2.size(), BlowFish::ECB);
    KS_ASSERT(test2 != test1);
    cipher.Decrypt(test2.begin(), test2.size(), BlowFish::ECB);
    KS_ASSERT(test2 == test1);
}

namespace {
const TestBlowfish sTestBlowfish;
} // namespace

} // namespace utl
