/*
 * Percent-encodes and decodes NUL-terminated form values into caller buffers. Both keep one byte
 * for the terminator and leave an empty text on any failure when there is room for it.
 */
#include "WzP2PSDK/AES_Code/UrlCoding.h"

#include "base/HexDigits.h"

namespace {

using wz::hexDigitValue;
constexpr const char *kHex = wz::kHexDigitsUpper;

bool staysPlain(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.';
}

int fail(char *out, int outSize, int result)
{
    if (out && outSize > 0)
        out[0] = '\0';
    return result;
}

}  // namespace

int UrlEncode(const char *text, char *out, int outSize)
{
    if (!text || !out || outSize < 1)
        return fail(out, outSize, -1);
    int n = 0;
    for (const char *p = text; *p; ++p) {
        auto c = static_cast<unsigned char>(*p);
        int need = staysPlain(c) || c == ' ' ? 1 : 3;
        // One byte is always kept back for the terminator: with outSize 4, "a b" becomes "a+b" and
        // uses exactly four bytes.
        if (n + need >= outSize)
            return fail(out, outSize, -1);
        if (staysPlain(c)) {
            out[n++] = char(c);
        } else if (c == ' ') {
            out[n++] = '+';
        } else {
            out[n++] = '%';
            // The high nibble comes first, then the low one: byte 0xE9 gives the digits for 14 and
            // 9.
            out[n++] = kHex[c >> 4];
            out[n++] = kHex[c & 15];
        }
    }
    out[n] = '\0';
    return n;
}

int UrlDecode(const char *text, char *out, int outSize)
{
    if (!text || !out || outSize < 1)
        return fail(out, outSize, -1);
    int n = 0;
    for (const char *p = text; *p; ++p) {
        char c = *p;
        if (c == '%') {
            int hi = hexDigitValue(p[1]);
            // p[2] is read only when p[1] was a hex digit. "%4a" gives 0x4A, and p += 2 plus the
            // loop's step moves past all three characters.
            int lo = hi < 0 ? -1 : hexDigitValue(p[2]);
            if (lo < 0)
                return fail(out, outSize, -2);
            c = char(hi << 4 | lo);
            p += 2;
        } else if (c == '+') {
            c = ' ';
        }
        // Decoding writes at most one byte per input character, so this single check covers both
        // the escaped and the plain case.
        if (n + 1 >= outSize)
            return fail(out, outSize, -1);
        out[n++] = c;
    }
    out[n] = '\0';
    return n;
}
