#pragma once

#include <cstddef>
#include <cstdint>

namespace utl {

// One 64-bit Blowfish block. In a byte buffer it is 8 bytes: the left half
// then the right half, each most significant byte first.
struct SBlock {
    std::uint32_t mLeft = 0;
    std::uint32_t mRight = 0;
};

// The Blowfish block cipher (16 rounds, keys of 1 to 56 bytes) over byte
// buffers in ECB, CBC or CFB mode. Using an object does not change it, so one
// object may serve several threads; it keeps no key bytes.
class BlowFish {
public:
    enum Mode { ECB = 0, CBC = 1, CFB = 2 };

    // Keys longer than 56 bytes are cut to 56. The chaining block starts every
    // CBC and CFB buffer operation.
    BlowFish(std::uint8_t const* key, std::size_t keyLength, SBlock const& chain = SBlock());

    void Encrypt(SBlock& block) const;
    void Decrypt(SBlock& block) const;

    // The length must be a non-zero multiple of 8; nothing pads.
    void Encrypt(std::uint8_t* buffer, std::size_t length, int mode = ECB) const;
    void Decrypt(std::uint8_t* buffer, std::size_t length, int mode = ECB) const;
    void Encrypt(std::uint8_t const* in, std::uint8_t* out, std::size_t length, int mode = ECB) const;
    void Decrypt(std::uint8_t const* in, std::uint8_t* out, std::size_t length, int mode = ECB) const;

    // The fractional hexadecimal digits of pi (tools/blowfish-pi-tables.py).
    static const std::uint32_t scm_auiInitP[18];
    static const std::uint32_t scm_auiInitS[1024];

private:
    std::uint32_t F(std::uint32_t x) const;
    void EncipherHalves(std::uint32_t& left, std::uint32_t& right) const;
    void DecipherHalves(std::uint32_t& left, std::uint32_t& right) const;
    void KeySchedule(std::uint8_t const* key, std::size_t keyLength);
    template <bool Encipher, std::size_t Lanes>
    void EcbLanes(std::uint8_t const* in, std::uint8_t* out) const;
    template <bool Encipher>
    void Ecb(std::uint8_t const* in, std::uint8_t* out, std::size_t length) const;
    void EncryptCbc(std::uint8_t const* in, std::uint8_t* out, std::size_t length) const;
    void DecryptCbc(std::uint8_t const* in, std::uint8_t* out, std::size_t length) const;
    void EncryptCfb(std::uint8_t const* in, std::uint8_t* out, std::size_t length) const;
    void DecryptCfb(std::uint8_t const* in, std::uint8_t* out, std::size_t length) const;

    SBlock mInitChain;
    SBlock mChain;
    std::uint32_t mP[18];
    std::uint32_t mS[4][256];
};

} // namespace utl
