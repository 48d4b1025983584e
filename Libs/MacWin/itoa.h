#pragma once

// Decimal text of an int into a caller's buffer of at least 32 bytes; the radix
// is ignored (the text is always decimal). Returns the buffer.
char* itoa(int value, char* buffer, int radix);
