/*
 * Parses and writes INI text in layers: LineReader splits the stream into lines, IniStreamReader
 * strips and classifies each one, and IniOptionsReader turns headers and pairs into sections of an
 * IniOptions document, which Stream writes back section by section.
 */
#include "util/IniParser.h"

#include <algorithm>
#include <istream>
#include <ostream>

namespace utl::parse {

namespace {

const char kLineEnd[] = "\r\n";

bool IsDropped(char c)
{
    return c == ' ' || c == '\r' || c == '\n';
}

} // namespace

std::ostream& IniSection::Stream(std::ostream& out) const
{
    for (const auto& [key, value] : mValues)
        out << key << " = " << value << kLineEnd;
    return out << kLineEnd;
}

std::istream& IniOptions::Parse(std::istream& in)
{
    IniOptionsReader reader(*this);
    return reader.Parse(in);
}

IniSection* IniOptions::AddSection(const std::string& name)
{
    auto& slot = mSections[name];
    slot = std::make_unique<IniSection>();
    return slot.get();
}

IniSection* IniOptions::GetSection(const std::string& name) const
{
    const auto it = mSections.find(name);
    return it == mSections.end() ? nullptr : it->second.get();
}

std::ostream& IniOptions::Stream(std::ostream& out) const
{
    for (const auto& [name, section] : mSections) {
        out << '[' << name << ']' << kLineEnd;
        section->Stream(out);
    }
    return out;
}

std::istream& LineReader::Parse(std::istream& in)
{
    std::string line;
    // Splitting only at LF leaves a CR on CR LF lines; OnNewLine removes it along with the blanks.
    while (std::getline(in, line, in.widen('\n')))
        OnNewLine(line);
    return in;
}

void IniStreamReader::OnNewLine(const std::string& line)
{
    std::string text = line;
    // Every blank goes, inside keys and values too: "a b = c d" becomes key "ab" with value "cd";
    // tabs stay.
    text.erase(std::remove_if(text.begin(), text.end(), IsDropped), text.end());
    if (text.empty() || text[0] == '#' || text[0] == ';')
        return;
    if (text[0] == '[') {
        const auto close = text.find(']');
        if (close == std::string::npos)
            throw XIniError();
        // Text after ']' is ignored, so "[net]x" names the section "net".
        OnNewSection(text.substr(1, close - 1));
        return;
    }
    const auto equals = text.find('=');
    if (equals == std::string::npos)
        throw XIniError();
    // Only the first '=' splits, so "k=a=b" gives the value "a=b".
    OnNewKeyValue(text.substr(0, equals), text.substr(equals + 1));
}

void IniOptionsReader::OnNewSection(const std::string& name)
{
    // A repeated header replaces its section, dropping the keys read under the earlier one.
    mCurrentSection = mOptions->AddSection(name);
}

void IniOptionsReader::OnNewKeyValue(const std::string& key, const std::string& value)
{
    if (mCurrentSection != nullptr)
        mCurrentSection->mValues[key] = value;
}

} // namespace utl::parse
