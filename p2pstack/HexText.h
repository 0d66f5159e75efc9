#pragma once
// Text helpers of the stack for diagnostics and tools: a hexadecimal dump,
// conversions between bytes and hexadecimal text, and ASCII casing in place.
// The stack's own paths do not use them.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// The dump of len bytes: one line per 16 bytes, "%08x" offset, the bytes in
// hexadecimal, then the printable ones as text ("." for the others).
std::string WZ_HexDumpText(const void *data, size_t len);

// Writes WZ_HexDumpText to out. Returns the number of lines written, or -1
// for a missing stream or buffer (with len above 0) or a negative len.
int WZ_HexDump(FILE *out, const void *data, int len);

// Writes len bytes as lower-case hexadecimal text and a NUL into out
// (outSize bytes, at least 2 * len + 1). Returns the text's length, or -1
// (out untouched) when an argument is missing or out is too small.
int WZ_BytesToHex(const uint8_t *bytes, int len, char *out, int outSize);

// Reads a NUL-terminated hexadecimal text (either case, two digits a byte)
// into out. Returns the number of bytes, or -1 (out untouched) for an odd
// length, a character that is not a hexadecimal digit, or too little room.
int WZ_HexToBytes(const char *text, uint8_t *out, int outSize);

// Turns the ASCII letters of a NUL-terminated text into upper (lower) case in
// place; other bytes stay. Returns the text's length, or -1 for null.
int WZ_StrToUpper(char *text);
int WZ_StrToLower(char *text);
