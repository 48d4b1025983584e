/*
 * Implements the Blowfish block cipher on 8-byte blocks held as two big-endian 32-bit halves. The
 * constructor runs the key schedule, which fills the P array and the four S boxes from the
 * included tables and the key. Buffer calls check that the length is a nonzero multiple of 8, then
 * dispatch on mode to CBC, CFB or, for any other value, ECB; in and out may be the same buffer.
 * Each buffer call starts from mChain and does not advance it, so separate calls do not continue
 * one chain.
 */
#include "util/BlowFish.h"

#include "Base/Assert.h"

#include <algorithm>
#include <cstring>

namespace utl {

#include "util/BlowFishTables.inc"

namespace {

constexpr std::size_t kMaxKeyBytes = 56;
constexpr std::size_t kBlockBytes = 8;

inline std::uint32_t LoadBigEndian(std::uint8_t const* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8)
        | std::uint32_t(p[3]);
}

inline void StoreBigEndian(std::uint32_t v, std::uint8_t* p)
{
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

inline SBlock LoadBlock(std::uint8_t const* p)
{
    return SBlock{LoadBigEndian(p), LoadBigEndian(p + 4)};
}

inline void StoreBlock(SBlock const& block, std::uint8_t* p)
{
    StoreBigEndian(block.mLeft, p);
    StoreBigEndian(block.mRight, p + 4);
}

inline SBlock Xor(SBlock const& a, SBlock const& b)
{
    return SBlock{a.mLeft ^ b.mLeft, a.mRight ^ b.mRight};
}

inline void CheckLength(std::size_t length)
{
    // A zero length or a partial last block fails the assertion.
    KS_ASSERT_TEXT(length != 0 && length % kBlockBytes == 0, "0");
}

} // namespace

BlowFish::BlowFish(std::uint8_t const* key, std::size_t keyLength, SBlock const& chain)
    : mInitChain(chain), mChain(chain)
{
    KS_ASSERT_TEXT(keyLength != 0, "0");
    // Keys longer than 56 bytes are cut to 56; a zero length fails the assertion first.
    KeySchedule(key, std::min(keyLength, kMaxKeyBytes));
}

void BlowFish::KeySchedule(std::uint8_t const* key, std::size_t keyLength)
{
    std::memcpy(mP, scm_auiInitP, sizeof mP);
    std::memcpy(mS, scm_auiInitS, sizeof mS);
    std::size_t next = 0;
    // Key bytes are taken cyclically, four per word, first byte highest: a 3-byte key k0 k1 k2
    // gives k0 k1 k2 k0 for the first P entry and k1 k2 k0 k1 for the next.
    for (std::uint32_t& entry : mP) {
        std::uint32_t word = 0;
        for (int i = 0; i < 4; ++i) {
            word = (word << 8) | key[next];
            next = (next + 1) % keyLength;
        }
        entry ^= word;
    }
    SBlock block;
    // Each encryption already uses the entries replaced before it, so order matters: the P pairs
    // come first, then the S entries row by row, 521 encryptions in all.
    for (std::size_t i = 0; i < 18; i += 2) {
        Encrypt(block);
        mP[i] = block.mLeft;
        mP[i + 1] = block.mRight;
    }
    // The four S boxes are walked as one run of 1024 entries.
    std::uint32_t* sEntries = &mS[0][0];
    for (std::size_t i = 0; i < 4 * 256; i += 2) {
        Encrypt(block);
        sEntries[i] = block.mLeft;
        sEntries[i + 1] = block.mRight;
    }
}

inline std::uint32_t BlowFish::F(std::uint32_t x) const
{
    // Splits x into its four bytes, highest first, one index per S box.
    return ((mS[0][x >> 24] + mS[1][(x >> 16) & 0xFF]) ^ mS[2][(x >> 8) & 0xFF]) + mS[3][x & 0xFF];
}

// Two rounds per step, so the halves swap names instead of values. Forced
// inline: the buffer loops depend on it for speed.
[[gnu::always_inline]] inline void BlowFish::EncipherHalves(std::uint32_t& left, std::uint32_t& right) const
{
    std::uint32_t l = left;
    std::uint32_t r = right;
#pragma GCC unroll 8
    for (int i = 0; i < 16; i += 2) {
        l ^= mP[i];
        r ^= F(l);
        r ^= mP[i + 1];
        l ^= F(r);
    }
    // The final swap is folded in here: the halves come out exchanged, combined with P[17] and
    // P[16].
    left = r ^ mP[17];
    right = l ^ mP[16];
}

[[gnu::always_inline]] inline void BlowFish::DecipherHalves(std::uint32_t& left, std::uint32_t& right) const
{
    std::uint32_t l = left;
    std::uint32_t r = right;
#pragma GCC unroll 8
    // Runs P from P[17] downward, so decryption undoes encryption round by round.
    for (int i = 17; i > 1; i -= 2) {
        l ^= mP[i];
        r ^= F(l);
        r ^= mP[i - 1];
        l ^= F(r);
    }
    left = r ^ mP[0];
    right = l ^ mP[1];
}

void BlowFish::Encrypt(SBlock& block) const
{
    EncipherHalves(block.mLeft, block.mRight);
}

void BlowFish::Decrypt(SBlock& block) const
{
    DecipherHalves(block.mLeft, block.mRight);
}

void BlowFish::Encrypt(std::uint8_t* buffer, std::size_t length, int mode) const
{
    Encrypt(buffer, buffer, length, mode);
}

void BlowFish::Decrypt(std::uint8_t* buffer, std::size_t length, int mode) const
{
    Decrypt(buffer, buffer, length, mode);
}

// Each block's rounds form one chain of dependent table lookups, so blocks
// are taken several at a time: their rounds interleave and the lookups of one
// block overlap the waits of the others.
template <bool Encipher, std::size_t Lanes>
[[gnu::always_inline]] inline void BlowFish::EcbLanes(std::uint8_t const* in, std::uint8_t* out) const
{
    std::uint32_t left[Lanes];
    std::uint32_t right[Lanes];
    for (std::size_t k = 0; k < Lanes; ++k) {
        left[k] = LoadBigEndian(in + k * kBlockBytes);
        right[k] = LoadBigEndian(in + k * kBlockBytes + 4);
    }
#pragma GCC unroll 16
    for (int round = 0; round < 16; round += 2) {
        // For decryption the P indices run in reverse, so round 0 uses P[17] and P[16].
        const int first = Encipher ? round : 17 - round;
        const int second = Encipher ? round + 1 : 16 - round;
        for (std::size_t k = 0; k < Lanes; ++k)
            left[k] ^= mP[first];
        // Matches one step of EncipherHalves, with all lanes kept in step.
        for (std::size_t k = 0; k < Lanes; ++k)
            right[k] ^= F(left[k]) ^ mP[second];
        for (std::size_t k = 0; k < Lanes; ++k)
            left[k] ^= F(right[k]);
    }
    const std::uint32_t lastLeft = Encipher ? mP[17] : mP[0];
    const std::uint32_t lastRight = Encipher ? mP[16] : mP[1];
    for (std::size_t k = 0; k < Lanes; ++k) {
        StoreBigEndian(right[k] ^ lastLeft, out + k * kBlockBytes);
        StoreBigEndian(left[k] ^ lastRight, out + k * kBlockBytes + 4);
    }
}

template <bool Encipher>
void BlowFish::Ecb(std::uint8_t const* in, std::uint8_t* out, std::size_t length) const
{
    constexpr std::size_t kLanes = 8;
    std::size_t at = 0;
    // A length of 72 runs one group of eight blocks, then one single block.
    for (; at + kLanes * kBlockBytes <= length; at += kLanes * kBlockBytes)
        EcbLanes<Encipher, kLanes>(in + at, out + at);
    for (; at < length; at += kBlockBytes)
        EcbLanes<Encipher, 1>(in + at, out + at);
}

void BlowFish::Encrypt(std::uint8_t const* in, std::uint8_t* out, std::size_t length, int mode) const
{
    CheckLength(length);
    // Any mode other than CBC or CFB is treated as ECB.
    if (mode == CBC) {
        EncryptCbc(in, out, length);
    } else if (mode == CFB) {
        EncryptCfb(in, out, length);
    } else {
        Ecb<true>(in, out, length);
    }
}

void BlowFish::Decrypt(std::uint8_t const* in, std::uint8_t* out, std::size_t length, int mode) const
{
    CheckLength(length);
    if (mode == CBC) {
        DecryptCbc(in, out, length);
    } else if (mode == CFB) {
        DecryptCfb(in, out, length);
    } else {
        Ecb<false>(in, out, length);
    }
}

void BlowFish::EncryptCbc(std::uint8_t const* in, std::uint8_t* out, std::size_t length) const
{
    SBlock chain = mChain;
    for (std::size_t at = 0; at < length; at += kBlockBytes) {
        // Each block is loaded before it is stored, so in-place encryption works, and each
        // ciphertext block becomes the chain for the next.
        chain = Xor(LoadBlock(in + at), chain);
        EncipherHalves(chain.mLeft, chain.mRight);
        StoreBlock(chain, out + at);
    }
}

void BlowFish::DecryptCbc(std::uint8_t const* in, std::uint8_t* out, std::size_t length) const
{
    SBlock chain = mChain;
    for (std::size_t at = 0; at < length; at += kBlockBytes) {
        const SBlock cipher = LoadBlock(in + at);
        // The ciphertext is kept before out is written, because out may be in and the next block
        // chains on it.
        SBlock block = cipher;
        DecipherHalves(block.mLeft, block.mRight);
        StoreBlock(Xor(block, chain), out + at);
        chain = cipher;
    }
}

void BlowFish::EncryptCfb(std::uint8_t const* in, std::uint8_t* out, std::size_t length) const
{
    SBlock chain = mChain;
    for (std::size_t at = 0; at < length; at += kBlockBytes) {
        // CFB enciphers the chain rather than the data, so both directions use only the encipher
        // path.
        EncipherHalves(chain.mLeft, chain.mRight);
        chain = Xor(LoadBlock(in + at), chain);
        StoreBlock(chain, out + at);
    }
}

void BlowFish::DecryptCfb(std::uint8_t const* in, std::uint8_t* out, std::size_t length) const
{
    SBlock chain = mChain;
    for (std::size_t at = 0; at < length; at += kBlockBytes) {
        const SBlock cipher = LoadBlock(in + at);
        EncipherHalves(chain.mLeft, chain.mRight);
        StoreBlock(Xor(cipher, chain), out + at);
        // Chains on the ciphertext read before the store, as in CBC decryption.
        chain = cipher;
    }
}

} // namespace utl
