/*
 * Tests utl::BinaryBlob, a byte buffer whose copies share one record until one of them is written,
 * along with the static hex decoder utl::Blob. The helpers read bytes and record addresses through
 * const access, so comparing DataOf results shows whether two blobs still share storage. Cases
 * cover hex decoding, encoding and validation, random filling, equality, copy-on-write through
 * operator[], cow() and remove(), assertions on bad sizes, copies on several threads, and hex text
 * under a comma locale.
 */
#include "util/BinaryBlob.h"
#include "util/Blob.h"

#include "Support/CommaLocale.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using utl::BinaryBlob;
using Bytes = std::vector<std::uint8_t>;

Bytes BytesOf(BinaryBlob const& blob)
{
    return Bytes(std::as_const(blob).begin(), std::as_const(blob).end());
}

BinaryBlob BlobOf(Bytes const& bytes)
{
    return BinaryBlob(bytes.data(), bytes.size());
}

std::uint8_t const* DataOf(BinaryBlob const& blob)
{
    return blob.begin();
}

TEST(BinaryBlob, FromHexDecodesEitherCaseAndAsHexWritesLowerCase)
{
    struct Case {
        const char* name;
        const char* text;
        Bytes bytes;
        const char* hex;
    };
    // Decoding accepts either case, while AsHex writes lowercase, so "aBcD" comes back as "abcd".
    const Case kCases[] = {
        {"lower", "01ff", {0x01, 0xFF}, "01ff"},
        {"upper", "01FF", {0x01, 0xFF}, "01ff"},
        {"mixed", "aBcD", {0xAB, 0xCD}, "abcd"},
        {"every digit",
         "0123456789abcdefABCDEF",
         {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0xAB, 0xCD, 0xEF},
         "0123456789abcdefabcdef"},
        {"zero bytes", "000000", {0, 0, 0}, "000000"},
        {"empty", "", {}, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const BinaryBlob blob = BinaryBlob::FromHex(c.text);
        EXPECT_EQ(blob.size(), c.bytes.size());
        EXPECT_EQ(BytesOf(blob), c.bytes);
        EXPECT_EQ(blob.AsHex(), c.hex);
    }
}

TEST(BinaryBlob, FromHexOfEmptyTextHasARecordOfNoBytes)
{
    const BinaryBlob blob = BinaryBlob::FromHex("");
    // Empty text still yields a record, so begin is non-null while equal to end.
    EXPECT_NE(blob.begin(), nullptr);
    EXPECT_EQ(blob.begin(), blob.end());
}

TEST(BinaryBlob, AsHexWritesEveryByteAsTwoDigits)
{
    // Each byte becomes exactly two digits: 0x0F gives "0f" and 0x09 gives "09".
    EXPECT_EQ(BlobOf({0x00, 0x0F, 0xF0, 0xFF, 0x5A, 0x09}).AsHex(), "000ff0ff5a09");
    EXPECT_EQ(BinaryBlob().AsHex(), "");
}

TEST(BinaryBlob, AsHexRoundTripsEveryByteValue)
{
    Bytes all(256);
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<std::uint8_t>(i);
    // 256 bytes give 512 digits, which must validate and decode back to the same bytes.
    const std::string hex = BlobOf(all).AsHex();
    ASSERT_TRUE(BinaryBlob::IsValidHex(hex.c_str()));
    EXPECT_EQ(BytesOf(BinaryBlob::FromHex(hex.c_str())), all);
}

TEST(BinaryBlob, IsValidHex)
{
    struct Case {
        const char* name;
        const char* text;
        bool valid;
    };
    // Empty text is valid and odd lengths are not. The characters just outside each digit range
    // (colon after 9, @ before A, backquote before a) must be rejected, along with a blank, a 0x
    // prefix, a minus sign and a byte above ASCII.
    const Case kCases[] = {
        {"empty", "", true},
        {"every digit", "0123456789abcdefABCDEF", true},
        {"g", "0g", false},
        {"odd length", "abc", false},
        {"one digit", "a", false},
        {"blank", "0 ", false},
        {"prefix", "0x01", false},
        {"minus", "-1", false},
        {"colon after 9", "9:", false},
        {"at before A", "@A", false},
        {"backquote before a", "`a", false},
        {"high byte", "0\xC3", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BinaryBlob::IsValidHex(c.text), c.valid);
    }
}

TEST(BinaryBlobDeathTest, FromHexOfOddLengthStops)
{
    // FromHex asserts an even length instead of returning a failure, so text of unknown length
    // needs IsValidHex first.
    EXPECT_DEATH(BinaryBlob::FromHex("abc"), "Assertion failed: textLen % 2 == 0");
}

TEST(BinaryBlob, MakeRandomGivesTheSameBytesForTheSameLength)
{
    // Two calls of the same length give separate records with equal bytes, and a length of 0 gives
    // an empty blob.
    const BinaryBlob first = BinaryBlob::MakeRandom(32);
    const BinaryBlob second = BinaryBlob::MakeRandom(32);
    EXPECT_EQ(first.size(), 32u);
    EXPECT_NE(first.begin(), second.begin());
    EXPECT_EQ(BytesOf(first), BytesOf(second));
    EXPECT_EQ(BinaryBlob::MakeRandom(0).size(), 0u);
}

TEST(BinaryBlob, MakeRandomBytesVary)
{
    const Bytes bytes = BytesOf(BinaryBlob::MakeRandom(64));
    int repeats = 0;
    for (std::size_t i = 1; i < bytes.size(); ++i)
        repeats += bytes[i] == bytes[i - 1];
    // Among 64 bytes, fewer than 8 equal neighbours is the bar that rules out a constant fill.
    EXPECT_LT(repeats, 8);
}

TEST(BinaryBlob, ConstructorCopiesTheBytes)
{
    Bytes source = {1, 2, 3};
    const BinaryBlob blob(source.data(), source.size());
    source[0] = 9;
    EXPECT_EQ(BytesOf(blob), (Bytes{1, 2, 3}));
}

TEST(BinaryBlob, EqualityComparesSharedRecordsSizesAndBytes)
{
    const BinaryBlob blob = BlobOf({1, 2, 3});
    const BinaryBlob shared = blob;
    EXPECT_TRUE(blob == shared);
    EXPECT_TRUE(blob == BlobOf({1, 2, 3}));
    EXPECT_TRUE(blob != BlobOf({1, 2, 4}));
    EXPECT_TRUE(blob != BlobOf({1, 2}));
    // A default blob and one decoded from empty text compare equal.
    EXPECT_TRUE(BinaryBlob() == BinaryBlob::FromHex(""));
    EXPECT_TRUE(BinaryBlob() != blob);
}

TEST(BinaryBlob, CopiesShareTheRecordUntilOneIsWritten)
{
    BinaryBlob original = BlobOf({1, 2, 3});
    BinaryBlob copy = original;
    EXPECT_EQ(DataOf(copy), DataOf(original));

    // Writing through operator[] gives the copy its own record before the change, so the original
    // stays as it was.
    copy[0] = 7;

    EXPECT_NE(DataOf(copy), DataOf(original));
    EXPECT_EQ(BytesOf(original), (Bytes{1, 2, 3}));
    EXPECT_EQ(BytesOf(copy), (Bytes{7, 2, 3}));
    // Each holds the only reference now, so writing copies nothing more.
    std::uint8_t const* originalData = DataOf(original);
    std::uint8_t const* copyData = DataOf(copy);
    // Non-const begin on a sole holder must return the same address, which shows no further copy
    // is made.
    EXPECT_EQ(original.begin(), originalData);
    EXPECT_EQ(copy.begin(), copyData);
}

TEST(BinaryBlob, CowOnASoleOrEmptyBlobKeepsIt)
{
    BinaryBlob sole = BlobOf({1});
    std::uint8_t const* data = DataOf(sole);
    // cow() keeps the record of a blob that holds the only reference, and it leaves an empty blob
    // empty.
    sole.cow();
    EXPECT_EQ(DataOf(sole), data);

    BinaryBlob empty;
    empty.cow();
    EXPECT_EQ(empty.size(), 0u);
    EXPECT_EQ(empty.begin(), empty.end());
}

TEST(BinaryBlob, MovingLeavesTheSourceEmpty)
{
    BinaryBlob source = BlobOf({1, 2});
    BinaryBlob target = std::move(source);
    EXPECT_EQ(BytesOf(target), (Bytes{1, 2}));
    // The moved-from blob is left with size 0 and can be assigned again, after which both blobs
    // share one record.
    EXPECT_EQ(source.size(), 0u);
    source = target;
    EXPECT_EQ(DataOf(source), DataOf(target));
}

TEST(BinaryBlob, Remove)
{
    struct Case {
        const char* name;
        std::size_t start;
        std::size_t end;
        Bytes left;
    };
    // remove(start, end) drops the half-open range: the middle case 2, 5 removes indices 2, 3 and
    // 4 (values 3, 4, 5), and 4, 4 removes nothing.
    const Case kCases[] = {
        {"head", 0, 3, {4, 5, 6, 7, 8, 9, 10}},
        {"middle", 2, 5, {1, 2, 6, 7, 8, 9, 10}},
        {"tail", 7, 10, {1, 2, 3, 4, 5, 6, 7}},
        {"last byte", 9, 10, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"everything", 0, 10, {}},
        {"nothing", 4, 4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        BinaryBlob blob = BinaryBlob::FromHex("0102030405060708090a");
        blob.remove(c.start, c.end);
        EXPECT_EQ(BytesOf(blob), c.left);
    }
}

TEST(BinaryBlob, RemoveLeavesOtherHoldersOfTheRecordAlone)
{
    const BinaryBlob original = BinaryBlob::FromHex("0102030405");
    BinaryBlob copy = original;
    // The copy gets its own record first, so the original keeps all five bytes.
    copy.remove(0, 2);
    EXPECT_EQ(BytesOf(copy), (Bytes{3, 4, 5}));
    EXPECT_EQ(BytesOf(original), (Bytes{1, 2, 3, 4, 5}));
}

TEST(BinaryBlobDeathTest, RemoveOutsideTheBlobStops)
{
    BinaryBlob blob = BinaryBlob::FromHex("0102030405");
    // start must lie below the size even for an empty range, so remove(5, 5) on five bytes stops,
    // and so does remove(0, 0) on an empty blob.
    EXPECT_DEATH(blob.remove(5, 5), "Assertion failed: sindex < mSize");
    EXPECT_DEATH(blob.remove(0, 6), "Assertion failed: eindex <= mSize");
    EXPECT_DEATH(blob.remove(3, 1), "Assertion failed: sindex <= eindex");
    BinaryBlob empty;
    EXPECT_DEATH(empty.remove(0, 0), "Assertion failed: sindex < mSize");
}

// Copies of one record made, written and dropped on several threads.
TEST(BinaryBlobThread, CopiesOnSeveralThreadsKeepTheSharedBytes)
{
    const BinaryBlob original = BinaryBlob::MakeRandom(256);
    const Bytes expected = BytesOf(original);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    // Four threads each make 2000 copies; every third copy is written and shortened, so it must
    // get its own record, while the others stay shared.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&original, &expected, &failures, t] {
            for (int i = 0; i < 2000; ++i) {
                BinaryBlob copy = original;
                if (i % 3 == 0) {
                    copy[i % 256] = static_cast<std::uint8_t>(t);
                    copy.remove(0, 1);
                }
                BinaryBlob again = copy;
                // Only the unwritten copies are compared, since the written ones differ on
                // purpose.
                if (i % 3 != 0 && !(again == original))
                    ++failures;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    // No write on any thread may reach the original's bytes.
    EXPECT_EQ(BytesOf(original), expected);
}

TEST(Blob, FromStringDecodesIntoOneStaticBlob)
{
    const utl::Blob* first = utl::Blob::FromString("01FFab");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->mSize, 3u);
    EXPECT_EQ(Bytes(first->begin(), first->end()), (Bytes{0x01, 0xFF, 0xAB}));

    const utl::Blob* second = utl::Blob::FromString("");
    // The second call returns the same object, so its empty result replaces the first one's bytes;
    // a result has to be used before the next call.
    EXPECT_EQ(second, first);
    EXPECT_EQ(second->mSize, 0u);
}

TEST(Blob, FromStringTakesAtMost65536Bytes)
{
    // 131072 digits are the most accepted, giving 65536 bytes; two more digits give nullptr.
    const std::string largest(131072, 'e');
    const utl::Blob* blob = utl::Blob::FromString(largest.c_str());
    ASSERT_NE(blob, nullptr);
    EXPECT_EQ(blob->mSize, 65536u);
    EXPECT_EQ(blob->mBytes[65535], 0xEE);

    const std::string tooLong(131074, 'e');
    EXPECT_EQ(utl::Blob::FromString(tooLong.c_str()), nullptr);
}

TEST(BlobDeathTest, FromStringOfOddLengthStops)
{
    // An odd length asserts here too, tested on the lowest bit of the length.
    EXPECT_DEATH(utl::Blob::FromString("012"), "Assertion failed: \\(textlen & 1\\) == 0");
}

TEST(Blob, StreamWritesLowerCaseDigits)
{
    const Bytes bytes = {0x00, 0x0A, 0xFF, 0x10};
    std::ostringstream out;
    utl::Blob::Stream(out, bytes.data(), bytes.data() + bytes.size());
    // Stream writes lowercase digits with leading zeros, the same form that operator<< uses for a
    // Blob.
    EXPECT_EQ(out.str(), "000aff10");

    std::ostringstream decoded;
    decoded << *utl::Blob::FromString("C0FFEE");
    EXPECT_EQ(decoded.str(), "c0ffee");

    std::ostringstream empty;
    empty << utl::Blob::Empty;
    EXPECT_EQ(empty.str(), "");
    EXPECT_EQ(utl::Blob::Empty.mSize, 0u);
}

using BinaryBlobCommaLocale = ks::test::CommaLocaleTest;

TEST_F(BinaryBlobCommaLocale, HexTextIsTheSame)
{
    const char* text = "00Ff10aB";
    ASSERT_TRUE(BinaryBlob::IsValidHex(text));
    const BinaryBlob blob = BinaryBlob::FromHex(text);
    EXPECT_EQ(BytesOf(blob), (Bytes{0x00, 0xFF, 0x10, 0xAB}));
    EXPECT_EQ(blob.AsHex(), "00ff10ab");

    std::ostringstream out;
    // imbue with a default std::locale() takes whatever global locale is in force, so a locale set
    // for the test applies to this stream too.
    out.imbue(std::locale());
    out << *utl::Blob::FromString(text);
    EXPECT_EQ(out.str(), "00ff10ab");
}

} // namespace
