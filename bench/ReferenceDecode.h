#pragma once

// The references for decoding a stored fixture text: nettle's hexadecimal and
// Blowfish, then RapidJSON's parser, as a competent engineer would write it;
// and the floor, the fastest primitives at hand: a table hexadecimal decoder,
// our own cipher, then RapidJSON.

#include "KSEngineBase/Fixture/FixtureCipherKey.h"
#include "util/BlowFish.h"

#include <nettle/base16.h>
#include <nettle/blowfish.h>
#include <rapidjson/document.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ks::bench {

class ReferenceDecoder {
public:
    ReferenceDecoder()
    {
        blowfish_set_key(&mCipher, lxe::kDefaultFixtureCipherKey.size(), lxe::kDefaultFixtureCipherKey.data());
    }

    // False when the text is not hexadecimal or its JSON does not parse.
    bool Decode(std::string const& text, rapidjson::Document& document)
    {
        base16_decode_ctx hex;
        base16_decode_init(&hex);
        mBytes.resize(BASE16_DECODE_LENGTH(text.size()));
        std::size_t length = mBytes.size();
        if (!base16_decode_update(&hex, &length, mBytes.data(), text.size(), text.data())
            || !base16_decode_final(&hex))
            return false;
        blowfish_decrypt(&mCipher, length, mBytes.data(), mBytes.data());
        return !document.Parse(reinterpret_cast<char const*>(mBytes.data()), length).HasParseError();
    }

private:
    blowfish_ctx mCipher;
    std::vector<std::uint8_t> mBytes;
};

class FloorDecoder {
public:
    FloorDecoder()
        : mCipher(lxe::kDefaultFixtureCipherKey.data(), lxe::kDefaultFixtureCipherKey.size())
    {
    }

    // False when the text is not whole blocks of hexadecimal or its JSON does not parse.
    bool Decode(std::string const& text, rapidjson::Document& document)
    {
        if (text.size() % 16 != 0 || text.empty())
            return false;
        mBytes.resize(text.size() / 2);
        auto const* digits = reinterpret_cast<std::uint8_t const*>(text.data());
        for (std::size_t i = 0; i < mBytes.size(); ++i) {
            const int high = kValues[digits[2 * i]];
            const int low = kValues[digits[2 * i + 1]];
            if ((high | low) < 0)
                return false;
            mBytes[i] = static_cast<std::uint8_t>(high << 4 | low);
        }
        mCipher.Decrypt(mBytes.data(), mBytes.size(), utl::BlowFish::ECB);
        return !document.Parse(reinterpret_cast<char const*>(mBytes.data()), mBytes.size()).HasParseError();
    }

private:
    static constexpr std::array<std::int8_t, 256> kValues = [] {
        std::array<std::int8_t, 256> values{};
        for (int c = 0; c < 256; ++c)
            values[std::size_t(c)] = std::int8_t(c >= '0' && c <= '9'   ? c - '0'
                                                 : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                 : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                                        : -1);
        return values;
    }();

    utl::BlowFish mCipher;
    std::vector<std::uint8_t> mBytes;
};

} // namespace ks::bench
