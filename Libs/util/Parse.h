#pragma once

// Small text-parsing helpers: splitting comma-separated lists, skipping white
// space and line ends in input streams, matching a literal, and reading a whole
// stream (utl::gulp).

#include <istream>
#include <string>
#include <vector>

namespace utl {
namespace Parse {

// Appends the pieces between commas, untrimmed; empty pieces are kept, so ""
// gives one empty piece and "a," gives "a" and "".
void SplitCommaSepString(const std::string& text, std::vector<std::string>& out);

// Turns off the stream's own white-space skipping, skips blanks, tabs, CR and LF,
// and returns the next character without reading it.
std::istream::int_type SkipWs(std::istream& is);
std::wistream::int_type SkipWs(std::wistream& is);

// Reads a decimal integer as the C library's atoi does (leading white space, an
// optional sign, digits up to the first other character; no digits give 0),
// except that a number beyond the int range saturates at its limit instead of
// being undefined. Independent of the locale.
int AtoiSaturated(const char* text);

// Reads up to and including the next line feed, or to the end of the input.
void SkipUntilEOL(std::istream& is);

// Skip line feeds, carriage returns and blanks (not tabs); the two are the same.
void SkipShit(std::istream& is);
void SkipNonPrint(std::istream& is);

// Whether the input continues with the text (read with formatted character
// input). The stream is left after the text only when it matched and consume is
// true; otherwise it is back where it was, in a good state.
bool Match(std::istream& is, const char* text, bool consume);
bool Match(std::istream& is, const char16_t* text, bool consume);

} // namespace Parse

// The whole remaining input, read in blocks of 4096 bytes.
std::string gulp(std::istream& is);

} // namespace utl
