/*
 * Formats bytes as hexadecimal text for diagnostics and turns such text back into bytes. The dump
 * is built as a string, and the stream variant writes that string out. The converters check every
 * argument before writing, so their output buffer is left unchanged on failure.
 */
#include "p2pstack/HexText.h"

#include "base/HexDigits.h"

#include <cstring>

namespace {

using wz::hexDigitValue;
constexpr const char *kDigits = wz::kHexDigitsLower;

// Shifts each byte in [from, from + 25] by to - from, so with 'a' and 'A' the lower-case ASCII
// letters become upper case. Returns the length scanned, or -1 for null.
int recase(char *text, char from, char to)
{
    if (!text)
        return -1;
    size_t n = 0;
    for (; text[n]; ++n)
        if (text[n] >= from && text[n] <= from + 25)
            text[n] = char(text[n] - from + to);
    return int(n);
}

}  // namespace

std::string WZ_HexDumpText(const void *data, size_t len)
{
    std::string out;
    if (!data)
        return out;
    const auto *p = static_cast<const uint8_t *>(data);
    for (size_t line = 0; line < len; line += 16) {
        char head[24];
        // The second line's offset prints as "00000010 ". The 24 bytes fit a 64-bit size_t's 16
        // digits, the space and the NUL.
        std::snprintf(head, sizeof head, "%08zx ", line);
        out += head;
        std::string text;
        for (size_t i = line; i < line + 16; ++i) {
            // An extra space splits the 16 bytes into two halves of 8.
            if (i == line + 8)
                out += ' ';
            if (i < len) {
                out += ' ';
                out += kDigits[p[i] >> 4];
                out += kDigits[p[i] & 15];
                text += (p[i] >= 0x20 && p[i] < 0x7F) ? char(p[i]) : '.';
            } else {
                // Missing bytes on the last line become three spaces each, so the text column
                // stays aligned.
                out += "   ";
            }
        }
        out += "  |" + text + "|\n";
    }
    return out;
}

int WZ_HexDump(FILE *out, const void *data, int len)
{
    if (!out || len < 0 || (!data && len > 0))
        return -1;
    std::string text = WZ_HexDumpText(data, size_t(len));
    std::fwrite(text.data(), 1, text.size(), out);
    // Rounds up: len 17 gives 2 lines, len 0 gives 0.
    return (len + 15) / 16;
}

int WZ_BytesToHex(const uint8_t *bytes, int len, char *out, int outSize)
{
    // (outSize - 1) / 2 is the byte count that fits with the NUL: outSize 7 takes len 3, but len 4
    // is rejected.
    if (!out || len < 0 || (!bytes && len > 0) || outSize < 1 || (outSize - 1) / 2 < len)
        return -1;
    for (int i = 0; i < len; ++i) {
        out[2 * i] = kDigits[bytes[i] >> 4];
        out[2 * i + 1] = kDigits[bytes[i] & 15];
    }
    out[2 * len] = '\0';
    return 2 * len;
}

int WZ_HexToBytes(const char *text, uint8_t *out, int outSize)
{
    if (!text || !out || outSize < 0)
        return -1;
    size_t n = std::strlen(text);
    if (n % 2 != 0 || n / 2 > size_t(outSize))
        return -1;
    // The whole text is validated before any write, so out stays untouched on a bad digit.
    for (size_t i = 0; i < n; ++i)
        if (hexDigitValue(text[i]) < 0)
            return -1;
    for (size_t i = 0; i < n; i += 2)
        out[i / 2] = uint8_t(hexDigitValue(text[i]) << 4 | hexDigitValue(text[i + 1]));
    return int(n / 2);
}

int WZ_StrToUpper(char *text) { return recase(text, 'a', 'A'); }
int WZ_StrToLower(char *text) { return recase(text, 'A', 'a'); }
