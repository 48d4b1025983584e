#pragma once

// Workspace files made by hand: the little-endian framing around record texts,
// class JSON enciphered under the program's default key by an independent
// Blowfish, and files in a temporary folder.

#include "CAF/String/CAFString.h"
#include "KSEngineBase/Fixture/FixtureCipherKey.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <nettle/blowfish.h>

#include <cstdint>
#include <string>
#include <vector>

namespace workspace_test {

// A path as the library's file operations take it.
inline CAF::String Caf(QString const& path)
{
    return CAF::String(path.toStdString());
}

inline std::string Le32(std::uint32_t value)
{
    std::string bytes;
    for (int shift = 0; shift < 32; shift += 8)
        bytes += static_cast<char>((value >> shift) & 0xFF);
    return bytes;
}

inline std::string Record(std::string const& text)
{
    return Le32(static_cast<std::uint32_t>(text.size())) + text;
}

inline std::string File(std::uint32_t version, std::vector<std::string> const& texts)
{
    std::string bytes = Le32(version) + Le32(static_cast<std::uint32_t>(texts.size()));
    for (std::string const& text : texts)
        bytes += Record(text);
    return bytes;
}

// The JSON padded with blanks to whole blocks, enciphered, as lower-case hex.
inline std::string Encipher(std::string json)
{
    json.append(8 - json.size() % 8, ' ');
    blowfish_ctx ctx;
    blowfish_set_key(&ctx, lxe::kDefaultFixtureCipherKey.size(), lxe::kDefaultFixtureCipherKey.data());
    auto* data = reinterpret_cast<std::uint8_t*>(json.data());
    blowfish_encrypt(&ctx, json.size(), data, data);
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char byte : json) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

// A class of one 12-channel mode in its JSON form.
inline std::string ClassJson(char const* guid, char const* name, char const* manufacturer)
{
    return std::string(R"({"Id": ")") + guid
        + R"(", "IdHistory": [], "UserName": "ann@example.com", "Flags": 0,)" + R"( "Manu": ")" + manufacturer
        + R"(", "Name": ")" + name + R"(", "AddressMode": "Fixture",)"
        + R"( "NumComp": "1", "Attributes": {"Attributes": [], "Modes1": [{"name": "Basic",)"
        + R"( "dmxchannels": 12, "compartments": []}]}})";
}

inline bool WriteBytes(QString const& path, std::string const& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
}

inline std::string ReadBytes(QString const& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll().toStdString();
}

} // namespace workspace_test
