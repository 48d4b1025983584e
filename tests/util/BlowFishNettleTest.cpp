// Compares the cipher with nettle's Blowfish, an independent implementation,
// over random keys and buffers. Both read a block as two big-endian words, so
// bytes compare directly.
#include "util/BlowFish.h"

#include <nettle/blowfish.h>
#include <nettle/cbc.h>
#include <nettle/cfb.h>

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using utl::BlowFish;
using Bytes = std::vector<std::uint8_t>;

void NettleEncrypt(void const* ctx, std::size_t length, std::uint8_t* dst, std::uint8_t const* src)
{
    blowfish_encrypt(static_cast<blowfish_ctx const*>(ctx), length, dst, src);
}

void NettleDecrypt(void const* ctx, std::size_t length, std::uint8_t* dst, std::uint8_t const* src)
{
    blowfish_decrypt(static_cast<blowfish_ctx const*>(ctx), length, dst, src);
}

class BlowFishAgainstNettle : public ::testing::Test {
protected:
    Bytes RandomBytes(std::size_t n)
    {
        Bytes bytes(n);
        for (std::uint8_t& b : bytes)
            b = static_cast<std::uint8_t>(mByte(mRandom));
        return bytes;
    }

    std::size_t RandomSize(std::size_t low, std::size_t high)
    {
        return std::uniform_int_distribution<std::size_t>(low, high)(mRandom);
    }

    // Nettle refuses weak keys (a repeated S-box entry); those are skipped.
    bool SetNettleKey(Bytes const& key) { return blowfish_set_key(&mNettle, key.size(), key.data()) == 1; }

    static utl::SBlock ChainOf(Bytes const& iv)
    {
        auto word = [&iv](std::size_t at) {
            return (std::uint32_t(iv[at]) << 24) | (std::uint32_t(iv[at + 1]) << 16)
                | (std::uint32_t(iv[at + 2]) << 8) | std::uint32_t(iv[at + 3]);
        };
        return utl::SBlock{word(0), word(4)};
    }

    std::mt19937 mRandom{20240607u};
    std::uniform_int_distribution<int> mByte{0, 255};
    blowfish_ctx mNettle{};
};

TEST_F(BlowFishAgainstNettle, EcbOverRandomKeysAndBlocks)
{
    int compared = 0;
    for (int round = 0; round < 500; ++round) {
        const Bytes key = RandomBytes(RandomSize(1, 56));
        if (!SetNettleKey(key))
            continue;
        const BlowFish ours(key.data(), key.size(), utl::SBlock());
        const Bytes clear = RandomBytes(8 * RandomSize(1, 16));
        Bytes mine = clear;
        ours.Encrypt(mine.data(), mine.size(), BlowFish::ECB);
        Bytes theirs(clear.size());
        blowfish_encrypt(&mNettle, clear.size(), theirs.data(), clear.data());
        ASSERT_EQ(mine, theirs) << "key length " << key.size();
        ours.Decrypt(mine.data(), mine.size(), BlowFish::ECB);
        EXPECT_EQ(mine, clear);
        ++compared;
    }
    EXPECT_GT(compared, 490);
}

TEST_F(BlowFishAgainstNettle, ChainedModesOverRandomKeysAndBuffers)
{
    for (int round = 0; round < 200; ++round) {
        const Bytes key = RandomBytes(RandomSize(1, 56));
        if (!SetNettleKey(key))
            continue;
        const Bytes ivBytes = RandomBytes(8);
        const BlowFish ours(key.data(), key.size(), ChainOf(ivBytes));
        const Bytes clear = RandomBytes(8 * RandomSize(1, 16));
        Bytes out(clear.size());

        Bytes iv = ivBytes;
        Bytes theirs(clear.size());
        cbc_encrypt(&mNettle, NettleEncrypt, 8, iv.data(), clear.size(), theirs.data(), clear.data());
        ours.Encrypt(clear.data(), out.data(), clear.size(), BlowFish::CBC);
        ASSERT_EQ(out, theirs) << "CBC, key length " << key.size();
        iv = ivBytes;
        cbc_decrypt(&mNettle, NettleDecrypt, 8, iv.data(), theirs.size(), theirs.data(), out.data());
        EXPECT_EQ(theirs, clear);

        iv = ivBytes;
        cfb_encrypt(&mNettle, NettleEncrypt, 8, iv.data(), clear.size(), theirs.data(), clear.data());
        ours.Encrypt(clear.data(), out.data(), clear.size(), BlowFish::CFB);
        ASSERT_EQ(out, theirs) << "CFB, key length " << key.size();
        Bytes back(out.size());
        ours.Decrypt(out.data(), back.data(), out.size(), BlowFish::CFB);
        EXPECT_EQ(back, clear);
    }
}

} // namespace
