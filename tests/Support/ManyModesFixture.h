#pragma once

// The JSON text of a valid fixture of many small modes, as the program writes
// it (indented with tabs): each mode has a shutter-open macro and two cells of
// five attributes (intensity, pan and tilt of 16 bits, colour and gobo by
// their wheels), about 2.9 KB a mode, so 18,000 modes take 52 MB. Written
// directly rather than through a tree, so that a test makes tens of megabytes
// in a moment, under a sanitizer too.

#include <cstdio>
#include <string>

namespace ks::test {

namespace many_modes {

// An attribute of 8 bits keeps its one channel in "Fine" (and "Course").
inline void Attribute(std::string& text, int type, int channel, bool fine, char const* wheel, bool last)
{
    char buffer[512];
    std::snprintf(buffer,
                  sizeof buffer,
                  "\t\t\t\t\t\t\t\t{\n"
                  "\t\t\t\t\t\t\t\t\t\"AttrName\": \"Attribute %d of the cell\",\n"
                  "\t\t\t\t\t\t\t\t\t\"Course\": %d,\n"
                  "\t\t\t\t\t\t\t\t\t\"DmxHi\": %d,\n"
                  "\t\t\t\t\t\t\t\t\t\"DmxLo\": 0,\n"
                  "\t\t\t\t\t\t\t\t\t\"Fine\": %d,\n"
                  "\t\t\t\t\t\t\t\t\t\"NumberChans\": %d,\n"
                  "\t\t\t\t\t\t\t\t\t\"Type\": %d%s%s%s\n"
                  "\t\t\t\t\t\t\t\t}%s\n",
                  type,
                  channel,
                  fine ? 65535 : 255,
                  fine ? channel + 1 : channel,
                  fine ? 2 : 1,
                  type,
                  wheel != nullptr ? ",\n\t\t\t\t\t\t\t\t\t\"Values\": {\n\t\t\t\t\t\t\t\t\t\t\"AttrRef\": \"" : "",
                  wheel != nullptr ? wheel : "",
                  wheel != nullptr ? "\"\n\t\t\t\t\t\t\t\t\t}" : "",
                  last ? "" : ",");
    text += buffer;
}

inline void Cell(std::string& text, int cell, bool last)
{
    const int first = cell * 8;
    text += "\t\t\t\t\t{\n\t\t\t\t\t\t\"attributes\": {\n\t\t\t\t\t\t\t\"Attributes\": [\n";
    Attribute(text, 1, first, true, nullptr, false);
    Attribute(text, 3, first + 2, true, nullptr, false);
    Attribute(text, 4, first + 4, true, nullptr, false);
    Attribute(text, 2, first + 6, false, "Colour", false);
    Attribute(text, 8, first + 7, false, "Gobo", true);
    text += "\t\t\t\t\t\t\t],\n\t\t\t\t\t\t\t\"Name\": \"\"\n\t\t\t\t\t\t},\n\t\t\t\t\t\t\"cellname\": \"Cell ";
    text += std::to_string(cell + 1);
    text += "\",\n\t\t\t\t\t\t\"hidden\": false\n\t\t\t\t\t}";
    text += last ? "\n" : ",\n";
}

inline void Wheel(std::string& text, char const* name, bool last)
{
    text += "\t\t\t{\n\t\t\t\t\"Name\": \"";
    text += name;
    text += "\",\n\t\t\t\t\"Values\": [\n";
    for (int slot = 0; slot < 8; ++slot) {
        char buffer[256];
        std::snprintf(buffer,
                      sizeof buffer,
                      "\t\t\t\t\t{\n\t\t\t\t\t\t\"Description\": \"%s %d\",\n\t\t\t\t\t\t\"DmxHi\": %d,\n"
                      "\t\t\t\t\t\t\"DmxLo\": %d\n\t\t\t\t\t}%s\n",
                      name,
                      slot + 1,
                      slot * 32 + 31,
                      slot * 32,
                      slot == 7 ? "" : ",");
        text += buffer;
    }
    text += last ? "\t\t\t\t]\n\t\t\t}\n" : "\t\t\t\t]\n\t\t\t},\n";
}

} // namespace many_modes

// The fixture "Many Modes" of "Giant", its GUID numbered by `number`.
inline std::string ManyModesJson(int modes, int number = 1)
{
    using namespace many_modes;
    char guid[40];
    std::snprintf(guid, sizeof guid, "{6B2C3D4E-5F60-4182-93A4-%012X}", unsigned(number));
    std::string text = "{\n\t\"AddressMode\": \"Fixture\",\n\t\"Attributes\": {\n\t\t\"Attributes\": [\n";
    Wheel(text, "Colour", false);
    Wheel(text, "Gobo", true);
    text += "\t\t],\n\t\t\"Modes1\": [\n";
    for (int mode = 0; mode < modes; ++mode) {
        text += "\t\t\t{\n\t\t\t\t\"FixtureMacros\": [\n\t\t\t\t\t{\n\t\t\t\t\t\t\"AttrStates\": [\n"
                "\t\t\t\t\t\t\t{\n\t\t\t\t\t\t\t\t\"TypeName\": \"Intensity\",\n\t\t\t\t\t\t\t\t\"Value\": 100\n"
                "\t\t\t\t\t\t\t},\n\t\t\t\t\t\t\t{\n\t\t\t\t\t\t\t\t\"TypeName\": \"Shutter\",\n"
                "\t\t\t\t\t\t\t\t\"Value\": 100\n\t\t\t\t\t\t\t}\n\t\t\t\t\t\t],\n\t\t\t\t\t\t\"Name\": \"KSON\"\n\t\t\t\t\t}\n\t\t\t\t],\n"
                "\t\t\t\t\"compartments\": [\n";
        Cell(text, 0, false);
        Cell(text, 1, true);
        text += "\t\t\t\t],\n\t\t\t\t\"dmxchannels\": 0,\n\t\t\t\t\"name\": \"Mode ";
        text += std::to_string(mode + 1);
        text += mode + 1 == modes ? "\"\n\t\t\t}\n" : "\"\n\t\t\t},\n";
    }
    text += "\t\t]\n\t},\n\t\"Flags\": 0,\n\t\"Id\": \"";
    text += guid;
    text += "\",\n\t\"IdHistory\": [\n\t],\n\t\"Manu\": \"Giant\",\n\t\"Name\": \"Many Modes ";
    text += std::to_string(number);
    text += "\",\n\t\"NumComp\": \"1\",\n\t\"UserName\": \"maker@example.com\"\n}\n";
    return text;
}

// The same text turning to garbage in its last mode: a parse reads it all
// and refuses it, so no step of making a fixture from it ever comes.
inline std::string ManyModesTurningToGarbage(int modes)
{
    std::string text = ManyModesJson(modes);
    text.resize(text.size() - text.size() / (2 * std::size_t(modes)));
    return text + "\x01garbage";
}

} // namespace ks::test
