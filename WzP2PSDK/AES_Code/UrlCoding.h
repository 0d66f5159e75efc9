#pragma once
// URL percent-encoding of form values: letters, digits, "-", "_" and "."
// stay, a space becomes "+", every other byte "%" and two upper-case
// hexadecimal digits.
#include <cstddef>

// Encodes the NUL-terminated text into out (outSize bytes, terminator
// included; 3 * strlen(text) + 1 always suffices). Returns the encoded
// length, or -1 when an argument is missing or out is too small (out then
// holds an empty text when it has room for one).
int UrlEncode(const char *text, char *out, int outSize);

// Reverses UrlEncode: "+" becomes a space, "%" and two hexadecimal digits
// (either case) the byte they name; everything else is copied. Returns the
// number of bytes written before the terminator (a "%00" gives a NUL byte in
// the middle), -1 when an argument is missing or out is too small, -2 for a
// "%" not followed by two hexadecimal digits. On failure out holds an empty
// text when it has room for one.
int UrlDecode(const char *text, char *out, int outSize);
