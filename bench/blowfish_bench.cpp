// Blowfish ECB deciphering of 1 MB: ours against nettle's, side by side.
#include "RatioMain.h"

#include "util/BlowFish.h"

#include <nettle/blowfish.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

// 1 << 20 is 1,048,576 bytes, a whole number of Blowfish's 8-byte blocks, so ECB covers the buffer
// with no partial block.
constexpr std::size_t kBufferBytes = 1 << 20;

// A fixed 32-byte key built from the index, so both ciphers get the same key on every run.
std::vector<std::uint8_t> Key()
{
    std::vector<std::uint8_t> key(32);
    for (std::size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<std::uint8_t>(0x5A ^ (i * 29));
    return key;
}

std::vector<std::uint8_t> Buffer()
{
    std::vector<std::uint8_t> buffer(kBufferBytes);
    for (std::size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = static_cast<std::uint8_t>(i * 131 + (i >> 8));
    return buffer;
}

void BM_DecipherOurs(benchmark::State& state)
{
    const std::vector<std::uint8_t> key = Key();
    const utl::BlowFish cipher(key.data(), key.size(), utl::SBlock());
    std::vector<std::uint8_t> buffer = Buffer();
    // The buffer is deciphered in place, so each iteration works on the previous iteration's
    // output, not on the bytes from Buffer().
    for (auto _ : state) {
        cipher.Decrypt(buffer.data(), buffer.size(), utl::BlowFish::ECB);
        benchmark::DoNotOptimize(buffer.data());
    }
    // Throughput is iterations times 1 MiB, which makes the two runs comparable in bytes per
    // second.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kBufferBytes));
}

void BM_DecipherNettle(benchmark::State& state)
{
    const std::vector<std::uint8_t> key = Key();
    blowfish_ctx ctx;
    blowfish_set_key(&ctx, key.size(), key.data());
    std::vector<std::uint8_t> buffer = Buffer();
    for (auto _ : state) {
        // Source and destination are the same buffer, matching our in-place Decrypt.
        blowfish_decrypt(&ctx, buffer.size(), buffer.data(), buffer.data());
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kBufferBytes));
}

} // namespace

// The two names differ only after the slash.
BENCHMARK(BM_DecipherOurs)->Name("BM_Decipher/ours");
BENCHMARK(BM_DecipherNettle)->Name("BM_Decipher/nettle");

int main(int argc, char** argv)
{
    return ks::bench::RunWithRatios(argc, argv);
}
