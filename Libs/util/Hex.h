#pragma once

// Single hexadecimal digits. None of these look at the C locale: the program
// runs under the user's locale, and hexadecimal text is stored in files.

namespace utl {

// True for 0-9, A-F and a-f.
bool IsHexDigit(char c);

// The value of the digit under the cursor (either case); the cursor moves on by one.
int GetHexDigit(char const*& cursor);

// The byte from the next two digits, high digit first; the cursor moves on by two.
unsigned char Get2Hex(char const*& cursor);

// The character read as a digit of base 36 (0-9, then A-Z or a-z); -1 for anything else.
int FromHex(char c);

// The digit character for 0..16; 10 onwards give letters.
char ToHexLower(int v);
char ToHexUpper(int v);

} // namespace utl
