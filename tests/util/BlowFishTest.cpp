/*
 * Checks BlowFish against published single-block ECB vectors, key-length vectors and one CBC and
 * CFB chaining vector, then pins behaviours the vectors do not reach. Those behaviours are: block
 * halves read as big-endian words, keys cut to 56 bytes, mode 7 acting as ECB, every buffer call
 * starting from the object's stored chaining block, copying and in-place forms agreeing, bad
 * lengths aborting, and one const object serving four threads. Hex and HexOf convert between hex
 * text and byte vectors through BinaryBlob, and CipherOf builds a cipher from a byte key and an
 * optional chaining block. The published vectors run twice, once plainly and once under the comma
 * locale fixture.
 */
#include "util/BlowFish.h"
#include "util/BinaryBlob.h"

#include "Support/CommaLocale.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using utl::BinaryBlob;
using utl::BlowFish;
using Bytes = std::vector<std::uint8_t>;

// Parses the hex text through BinaryBlob and copies it into a vector, so results compare directly
// with EXPECT_EQ on byte vectors.
Bytes Hex(const char* text)
{
    const BinaryBlob blob = BinaryBlob::FromHex(text);
    return Bytes(blob.begin(), blob.end());
}

// The expected strings it is compared with below are lower case, so AsHex is expected to give
// lower-case digits.
std::string HexOf(Bytes const& bytes)
{
    return BinaryBlob(bytes.data(), bytes.size()).AsHex();
}

// The chaining block defaults to a value-initialised SBlock, which is what the ECB and key-length
// checks pass.
BlowFish CipherOf(Bytes const& key, utl::SBlock const& chain = utl::SBlock())
{
    return BlowFish(key.data(), key.size(), chain);
}

// Eric Young's single-block ECB vectors: key, clear text, cipher text.
struct Vector {
    // Each field is 16 hex digits: an 8-byte key, or one 8-byte block.
    const char* key;
    const char* clear;
    const char* cipher;
};
const Vector kEcbVectors[] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
    {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
    {"07A1133E4A0B2686", "0248D43806F67172", "1730E5778BEA1DA4"},
    {"3849674C2602319E", "51454B582DDF440A", "A25E7856CF2651EB"},
    {"04B915BA43FEB5B6", "42FD443059577FA2", "353882B109CE8F1A"},
    {"0113B970FD34F2CE", "059B5E0851CF143A", "48F4D0884C379918"},
    {"0170F175468FB5E6", "0756D8E0774761D2", "432193B78951FC98"},
    {"43297FAD38E373FE", "762514B829BF486A", "13F04154D69D1AE5"},
    {"07A7137045DA2A16", "3BDD119049372802", "2EEDDA93FFD39C79"},
    {"04689104C2FD3B2F", "26955F6835AF609A", "D887E0393C2DA6E3"},
    {"37D06BB516CB7546", "164D5E404F275232", "5F99D04F5B163969"},
    {"1F08260D1AC2465E", "6B056E18759F5CCA", "4A057A3B24D3977B"},
    {"584023641ABA6176", "004BD6EF09176062", "452031C1E4FADA8E"},
    {"025816164629B007", "480D39006EE762F2", "7555AE39F59B87BD"},
    {"49793EBC79B3258F", "437540C8698F3CFA", "53C55F9CB49FC019"},
    {"4FB05E1515AB73A7", "072D43A077075292", "7A8E7BFA937E89A3"},
    {"49E95D6D4CA229BF", "02FE55778117F12A", "CF9C5D7A4986ADB5"},
    {"018310DC409B26D6", "1D9D5C5018F728C2", "D1ABB290658BC778"},
    {"1C587F1C13924FEF", "305532286D6F295A", "55CB3774D13EF201"},
    {"0101010101010101", "0123456789ABCDEF", "FA34EC4847B268B2"},
    {"1F1F1F1F0E0E0E0E", "0123456789ABCDEF", "A790795108EA3CAE"},
    {"E0FEE0FEF1FEF1FE", "0123456789ABCDEF", "C39E072D9FAC631D"},
    {"0000000000000000", "FFFFFFFFFFFFFFFF", "014933E0CDAFF6E4"},
    {"FFFFFFFFFFFFFFFF", "0000000000000000", "F21E9A77B71C49BC"},
    {"0123456789ABCDEF", "0000000000000000", "245946885754369A"},
    {"FEDCBA9876543210", "FFFFFFFFFFFFFFFF", "6B5C5A9C5D9E0A5A"},
};

// The same author's key-length vectors: the first n bytes of one key, one clear block.
const char kSetKeyKey[] = "F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677";
// One 8-byte block, enciphered once for each key prefix length.
const char kSetKeyClear[] = "FEDCBA9876543210";
// Entry n-1 is the cipher text under the first n bytes of kSetKeyKey; its 48 hex digits give 24
// bytes, hence 24 entries.
const char* const kSetKeyCiphers[] = {
    "F9AD597C49DB005E", "E91D21C1D961A6D6", "E9C2B70A1BC65CF3", "BE1E639408640F05", "B39E44481BDB1E6E",
    "9457AA83B1928C0D", "8BB77032F960629D", "E87A244E2CC85E82", "15750E7A4F4EC577", "122BA70B3AB64AE0",
    "3A833C9AFFC537F6", "9409DA87A90F6BF2", "884F80625060B8B4", "1F85031C19E11968", "79D9373A714CA34F",
    "93142887EE3BE15C", "03429E838CE2D14B", "A4299E27469FF67B", "AFD5AED1C1BC96A8", "10851C0E3858DA9F",
    "E6F51ED79B9DB21F", "64A6E14AFD36B46F", "80C7D7D45A5479AD", "05044B62FA52D080",
};

// Enciphers each clear block in place, checks it against the published cipher text, then deciphers
// the same buffer back; SCOPED_TRACE tags any failure with the key.
void CheckEcbVectors()
{
    for (const Vector& v : kEcbVectors) {
        SCOPED_TRACE(v.key);
        const BlowFish cipher = CipherOf(Hex(v.key));
        Bytes buffer = Hex(v.clear);
        cipher.Encrypt(buffer.data(), buffer.size(), BlowFish::ECB);
        EXPECT_EQ(buffer, Hex(v.cipher));
        cipher.Decrypt(buffer.data(), buffer.size(), BlowFish::ECB);
        EXPECT_EQ(buffer, Hex(v.clear));
    }
}

void CheckSetKeyVectors()
{
    const Bytes key = Hex(kSetKeyKey);
    // n runs 1 to 24, so every prefix of the key is tried, including a single byte.
    for (std::size_t n = 1; n <= key.size(); ++n) {
        SCOPED_TRACE(n);
        const BlowFish cipher(key.data(), n, utl::SBlock());
        Bytes buffer = Hex(kSetKeyClear);
        // The two-argument Encrypt leaves the mode to its default.
        cipher.Encrypt(buffer.data(), buffer.size());
        EXPECT_EQ(buffer, Hex(kSetKeyCiphers[n - 1]));
    }
}

// Index 17 is checked as the last P entry and index 0 as the first S entry.
TEST(BlowFish, StartTablesAreTheDigitsOfPi)
{
    EXPECT_EQ(BlowFish::scm_auiInitP[0], 0x243F6A88u);
    EXPECT_EQ(BlowFish::scm_auiInitP[17], 0x8979FB1Bu);
    EXPECT_EQ(BlowFish::scm_auiInitS[0], 0xD1310BA6u);
}

TEST(BlowFish, PublishedEcbVectors)
{
    CheckEcbVectors();
}

TEST(BlowFish, PublishedKeyLengthVectors)
{
    CheckSetKeyVectors();
}

using BlowFishCommaLocale = ks::test::CommaLocaleTest;

// Reruns both vector sets under the comma locale fixture, so hex parsing and enciphering must give
// the same bytes whatever the decimal separator.
TEST_F(BlowFishCommaLocale, PublishedVectors)
{
    CheckEcbVectors();
    CheckSetKeyVectors();
}

// Matches the fifth ECB vector in word form: cipher bytes 61F9C380 2281B096 become mLeft
// 0x61F9C380 and mRight 0x2281B096, the first four bytes being the high-order end of the left
// word.
TEST(BlowFish, BlockHalvesAreBigEndianWords)
{
    const BlowFish cipher = CipherOf(Hex("0123456789ABCDEF"));
    utl::SBlock block{0x11111111u, 0x11111111u};
    cipher.Encrypt(block);
    EXPECT_EQ(block.mLeft, 0x61F9C380u);
    EXPECT_EQ(block.mRight, 0x2281B096u);
    cipher.Decrypt(block);
    EXPECT_EQ(block.mLeft, 0x11111111u);
    EXPECT_EQ(block.mRight, 0x11111111u);
}

// Eric Young's chaining vectors: "7654321 Now is the time for " and its zero byte.
const char kChainKey[] = "0123456789ABCDEFF0E1D2C3B4A59687";
// The same eight bytes, FEDCBA9876543210, packed as two big-endian words.
const utl::SBlock kChainIv{0xFEDCBA98u, 0x76543210u};
// 64 hex digits, so 32 bytes or four whole blocks.
const char kChainClear[] = "37363534333231204E6F77206973207468652074696D6520666F722000000000";

TEST(BlowFish, PublishedCbcVector)
{
    // The key is 16 bytes, and the chaining block above serves as the IV.
    const BlowFish cipher = CipherOf(Hex(kChainKey), kChainIv);
    Bytes buffer = Hex(kChainClear);
    cipher.Encrypt(buffer.data(), buffer.size(), BlowFish::CBC);
    EXPECT_EQ(HexOf(buffer), "6b77b4d63006dee605b156e27403979358deb9e7154616d959f1652bd5ff92cc");
    cipher.Decrypt(buffer.data(), buffer.size(), BlowFish::CBC);
    EXPECT_EQ(buffer, Hex(kChainClear));
}

TEST(BlowFish, PublishedCfbVectorOverWholeBlocks)
{
    const BlowFish cipher = CipherOf(Hex(kChainKey), kChainIv);
    Bytes buffer = Hex(kChainClear);
    // Cut to 24 bytes, three whole blocks, because the buffer forms need a multiple of 8;
    // BadLengthsStop shows CFB with length 7 aborting.
    buffer.resize(24);
    cipher.Encrypt(buffer.data(), buffer.size(), BlowFish::CFB);
    EXPECT_EQ(HexOf(buffer), "e73214a2822139caf26ecf6d2eb9e76e3da3de04d1517200");
    cipher.Decrypt(buffer.data(), buffer.size(), BlowFish::CFB);
    // 48 hex digits are the first 24 bytes of the clear text.
    EXPECT_EQ(HexOf(buffer), HexOf(Hex(kChainClear)).substr(0, 48));
}

// Deterministic bytes first, first+37, first+74 and so on, wrapping mod 256; for example
// Sequence(3, 1) gives 1, 38, 75.
Bytes Sequence(std::size_t n, std::uint8_t first)
{
    Bytes bytes(n);
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<std::uint8_t>(first + 37 * i);
    return bytes;
}

// Key lengths 57 and 64 must match 56, so bytes past the 56th are ignored; 55 must differ, so the
// 56th byte still counts.
TEST(BlowFish, KeysAreCutTo56Bytes)
{
    const Bytes key = Sequence(64, 1);
    auto encipher = [&key](std::size_t n) {
        Bytes buffer = Hex("0123456789ABCDEF");
        BlowFish(key.data(), n, utl::SBlock()).Encrypt(buffer.data(), buffer.size());
        return buffer;
    };
    EXPECT_EQ(encipher(57), encipher(56));
    EXPECT_EQ(encipher(64), encipher(56));
    EXPECT_NE(encipher(55), encipher(56));
}

// Modes are held as int, the type the buffer calls take, which lets AnyOtherModeIsEcb pass a value
// outside the named modes.
const int kModes[] = {BlowFish::ECB, BlowFish::CBC, BlowFish::CFB};

// The clear text is two identical 8-byte blocks; only ECB maps them to equal cipher blocks,
// because CBC and CFB feed the previous block into the next one.
TEST(BlowFish, OnlyEcbEnciphersEqualBlocksEqually)
{
    const BlowFish cipher = CipherOf(Sequence(16, 3), utl::SBlock{0x01020304u, 0x05060708u});
    for (int mode : kModes) {
        SCOPED_TRACE(mode);
        Bytes buffer = Hex("00112233445566770011223344556677");
        cipher.Encrypt(buffer.data(), buffer.size(), mode);
        const Bytes first(buffer.begin(), buffer.begin() + 8);
        const Bytes second(buffer.begin() + 8, buffer.end());
        EXPECT_EQ(first == second, mode == BlowFish::ECB);
    }
}

// 7 names none of the three modes, yet the output must equal the ECB output.
TEST(BlowFish, AnyOtherModeIsEcb)
{
    const BlowFish cipher = CipherOf(Sequence(8, 9));
    const Bytes clear = Sequence(24, 5);
    Bytes ecb = clear;
    Bytes other = clear;
    cipher.Encrypt(ecb.data(), ecb.size(), BlowFish::ECB);
    cipher.Encrypt(other.data(), other.size(), 7);
    EXPECT_EQ(other, ecb);
}

// Enciphering and deciphering use two separate objects, so the result depends only on key,
// chaining block and mode, not on any earlier call.
TEST(BlowFish, ANewObjectWithTheSameKeyAndChainDeciphers)
{
    const Bytes key = Sequence(32, 11);
    const utl::SBlock chain{0xDEADBEEFu, 0x00C0FFEEu};
    const Bytes clear = Sequence(64, 200);
    for (int mode : kModes) {
        SCOPED_TRACE(mode);
        Bytes buffer = clear;
        CipherOf(key, chain).Encrypt(buffer.data(), buffer.size(), mode);
        EXPECT_NE(buffer, clear);
        CipherOf(key, chain).Decrypt(buffer.data(), buffer.size(), mode);
        EXPECT_EQ(buffer, clear);
    }
}

// Two calls on the same const object give the same bytes, so a call does not carry its last block
// into the next call.
TEST(BlowFish, EveryBufferCallStartsFromTheObjectsChainingBlock)
{
    const BlowFish cipher = CipherOf(Sequence(20, 7), utl::SBlock{1u, 2u});
    for (int mode : {BlowFish::CBC, BlowFish::CFB}) {
        SCOPED_TRACE(mode);
        Bytes first = Sequence(32, 1);
        Bytes second = first;
        cipher.Encrypt(first.data(), first.size(), mode);
        cipher.Encrypt(second.data(), second.size(), mode);
        EXPECT_EQ(second, first);
    }
}

TEST(BlowFish, CopyingFormsMatchInPlaceFormsAndKeepTheInput)
{
    const BlowFish cipher = CipherOf(Sequence(12, 4), utl::SBlock{7u, 9u});
    const Bytes clear = Sequence(40, 77);
    for (int mode : kModes) {
        SCOPED_TRACE(mode);
        Bytes inPlace = clear;
        cipher.Encrypt(inPlace.data(), inPlace.size(), mode);
        Bytes out(clear.size());
        // The copying form reads from the const clear vector, so the input is left as it was while
        // the output matches the in-place result.
        cipher.Encrypt(clear.data(), out.data(), clear.size(), mode);
        EXPECT_EQ(out, inPlace);
        Bytes back(out.size());
        cipher.Decrypt(out.data(), back.data(), out.size(), mode);
        EXPECT_EQ(back, clear);
    }
}

// 12 and 7 are not multiples of 8, 0 is rejected as a buffer length, and a zero-length key is
// rejected by the constructor; each must die with an assertion on 0.
TEST(BlowFishDeathTest, BadLengthsStop)
{
    const BlowFish cipher = CipherOf(Sequence(8, 1));
    Bytes buffer(16);
    EXPECT_DEATH(cipher.Encrypt(buffer.data(), 12, BlowFish::ECB), "Assertion failed: 0,");
    EXPECT_DEATH(cipher.Decrypt(buffer.data(), 0, BlowFish::CBC), "Assertion failed: 0,");
    // Source and destination are the same pointer here, so only the length 7 triggers the abort.
    EXPECT_DEATH(cipher.Encrypt(buffer.data(), buffer.data(), 7, BlowFish::CFB), "Assertion failed: 0,");
    EXPECT_DEATH(BlowFish(buffer.data(), 0, utl::SBlock()), "Assertion failed: 0,");
}

// One object serves several threads at once.
TEST(BlowFishThread, OneObjectOnSeveralThreads)
{
    // The expected cipher text is computed once, before any thread starts, and then only read.
    const BlowFish cipher = CipherOf(Sequence(32, 5), utl::SBlock{3u, 4u});
    const Bytes clear = Sequence(4096, 1);
    Bytes expected = clear;
    cipher.Encrypt(expected.data(), expected.size(), BlowFish::CBC);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Each of four threads runs 20 encrypt and decrypt rounds on its own buffer while sharing
        // the one const cipher.
        threads.emplace_back([&] {
            for (int i = 0; i < 20; ++i) {
                Bytes buffer = clear;
                cipher.Encrypt(buffer.data(), buffer.size(), BlowFish::CBC);
                // The bool adds 0 or 1, and the atomic counter keeps increments from different
                // threads from being lost.
                failures += buffer != expected;
                cipher.Decrypt(buffer.data(), buffer.size(), BlowFish::CBC);
                failures += buffer != clear;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
}

} // namespace
