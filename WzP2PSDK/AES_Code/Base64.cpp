#include "WzP2PSDK/AES_Code/Base64.h"

#include <cstring>

namespace {

const char kStd[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const char kUrl[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Value of a character in the alphabet, or -1.
int valueOf(const char *alphabet, char c)
{
    if (c == 0)
        return -1;
    const char *p = std::strchr(alphabet, c);
    return p ? int(p - alphabet) : -1;
}

char *encode(const char *alphabet, const uint8_t *in, int len, char *out)
{
    if (!out)
        return out;
    const size_t n = in && len > 0 ? size_t(len) : 0;
    char *o = out;
    size_t i = 0;
    for (; i + 3 <= n; i += 3) {
        uint32_t v = uint32_t(in[i]) << 16 | uint32_t(in[i + 1]) << 8 | in[i + 2];
        *o++ = alphabet[v >> 18 & 63];
        *o++ = alphabet[v >> 12 & 63];
        *o++ = alphabet[v >> 6 & 63];
        *o++ = alphabet[v & 63];
    }
    if (i < n) {
        uint32_t v = uint32_t(in[i]) << 16 | (i + 1 < n ? uint32_t(in[i + 1]) << 8 : 0);
        *o++ = alphabet[v >> 18 & 63];
        *o++ = alphabet[v >> 12 & 63];
        *o++ = i + 1 < n ? alphabet[v >> 6 & 63] : '=';
        *o++ = '=';
    }
    *o = 0;
    return out;
}

// Writes the first `count` bytes of a 24-bit group.
uint8_t *put(uint8_t *o, uint32_t v, int count)
{
    *o++ = uint8_t(v >> 16);
    if (count > 1)
        *o++ = uint8_t(v >> 8);
    if (count > 2)
        *o++ = uint8_t(v);
    return o;
}

int decodeBytes(const char *alphabet, const char *text, uint8_t *out)
{
    if (!text || !out)
        return 0;
    size_t n = std::strlen(text);
    uint8_t *o = out;
    for (size_t i = 0; i < n; i += 4) {
        size_t have = n - i < 4 ? n - i : 4;
        if (have < 2)
            break;
        uint32_t v = 0;
        for (size_t k = 0; k < 4; ++k) {
            int d = k < have ? valueOf(alphabet, text[i + k]) : 0;
            v = v << 6 | uint32_t(d < 0 ? 0 : d);
        }
        if (have >= 3 && text[i + 2] == '=') {
            o = put(o, v, 1);
            break;
        }
        if (have == 4 && text[i + 3] == '=') {
            o = put(o, v, 2);
            break;
        }
        o = put(o, v, int(have) - 1);
    }
    return int(o - out);
}

}  // namespace

void Base64Encode(const char *text, char *out)
{
    if (!out)
        return;
    if (!text) {
        *out = 0;
        return;
    }
    encode(kStd, reinterpret_cast<const uint8_t *>(text), int(std::strlen(text)), out);
}

int Base64Decode(const char *text, int len, uint8_t *out)
{
    if (!text || !out || len < 4)
        return 0;
    uint8_t *o = out;
    for (int i = 0; i + 4 <= len; i += 4) {
        uint32_t v = 0;
        int pads = 0;
        for (int k = 0; k < 4; ++k) {
            int d = valueOf(kStd, text[i + k]);
            if (d < 0) {
                ++pads;
                d = 0;
            }
            v = v << 6 | uint32_t(d);
        }
        o = put(o, v, pads == 2 ? 1 : pads == 1 ? 2 : 3);
    }
    return int(o - out);
}

char *Base64EncodeBytes(const uint8_t *bytes, char *out, int len)
{
    return encode(kStd, bytes, len, out);
}

int Base64DecodeBytes(const char *text, uint8_t *out)
{
    return decodeBytes(kStd, text, out);
}

char *Base64UrlEncodeBytes(const uint8_t *bytes, char *out, int len)
{
    return encode(kUrl, bytes, len, out);
}

int Base64UrlDecodeBytes(const char *text, uint8_t *out)
{
    return decodeBytes(kUrl, text, out);
}
