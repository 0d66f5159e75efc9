#pragma once
// Base64 (RFC 4648): the standard alphabet with "=" padding, and the URL-safe
// alphabet for the Url pair. The decoders are lenient: they refuse nothing,
// read no further than their input and write at most 3 bytes per 4 characters.
#include <cstddef>
#include <cstdint>

// Output size, terminator included, for encoding n bytes.
constexpr size_t Base64EncodedSize(size_t n) { return (n + 2) / 3 * 4 + 1; }

// Encodes the bytes of a NUL-terminated text into out (Base64EncodedSize of
// its length) and terminates it.
void Base64Encode(const char *text, char *out);

// Decodes groups of four characters while a whole group lies within len; a
// character outside the alphabet ("=" included) counts as padding: two give
// one byte, one gives two, otherwise three. out needs 3 * (len / 4) bytes.
// Returns the number of bytes written.
int Base64Decode(const char *text, int len, uint8_t *out);

// Encodes len bytes into out (Base64EncodedSize(len)) and terminates it.
// Returns out.
char *Base64EncodeBytes(const uint8_t *bytes, char *out, int len);

// Decodes a NUL-terminated Base64 text, stopping after a group whose third or
// fourth character is "="; a short last group of 2 or 3 characters gives 1 or
// 2 bytes. out needs 3 * ceil(strlen(text) / 4) bytes. Returns the count.
int Base64DecodeBytes(const char *text, uint8_t *out);

// As Base64EncodeBytes and Base64DecodeBytes with the URL-safe alphabet.
char *Base64UrlEncodeBytes(const uint8_t *bytes, char *out, int len);
int Base64UrlDecodeBytes(const char *text, uint8_t *out);

// ---- whole files ----------------------------------------------------------

// Results of the file pair besides a count.
enum : int {
    kBase64FileUnreadable = -1,  // the input cannot be opened or read
    kBase64FileUnwritable = -2,  // the output cannot be made or written
    kBase64FileNotBase64 = -3,   // the input is not Base64 text
};

// Writes the Base64 text (standard alphabet, padded, one line without a line
// break) of the file at inPath to outPath. Returns the text's length, or a
// negative result above. The output appears only when complete: on failure
// nothing new is left at outPath and a file already there is kept.
int Base64EncodeFile(const char *inPath, const char *outPath);

// Decodes the Base64 text of the file at inPath (white space, such as line
// breaks, is skipped; the text must be padded to whole groups of four, with
// "=" only at its end) into outPath. Returns the number of bytes, or a
// negative result above; outPath as for Base64EncodeFile.
int Base64DecodeFile(const char *inPath, const char *outPath);
