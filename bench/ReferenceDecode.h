#pragma once

// The reference for decoding a stored fixture text: nettle's hexadecimal and
// Blowfish, then RapidJSON's parser, as a competent engineer would write it.

#include "KSEngineBase/Fixture/FixtureCipherKey.h"

#include <nettle/base16.h>
#include <nettle/blowfish.h>
#include <rapidjson/document.h>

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

} // namespace ks::bench
