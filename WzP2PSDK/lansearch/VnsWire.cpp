/*
 * Builds and parses the text of the LAN search protocol. The search request is formatted into a
 * zeroed fixed-size datagram; Client-IDs are drawn from getrandom, with std::random_device filling
 * whatever it could not supply. Replies are read by plain substring lookup up to the CR LF. The
 * magic packet is assembled byte by byte.
 */
#include "WzP2PSDK/lansearch/VnsWire.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

void Vns_BuildSearch(char out[VNS_DATAGRAM], const char *clientId)
{
    std::memset(out, 0, VNS_DATAGRAM);
    // snprintf cuts an overlong Client-ID at the buffer's end; the memset keeps every byte after
    // the text zero.
    std::snprintf(out, VNS_DATAGRAM,
                  "SEARCH * VNS/1.0\r\nCSeq:%d\r\nClient-ID:%s\r\nAccept-Type:text/VNP\r\nContent-Length:0\r\n\r\n", 1,
                  clientId);
}

void Vns_RandomClientId(char out[VNS_CLIENT_ID_LEN + 1])
{
    // Two random bytes per letter.
    uint8_t r[2 * VNS_CLIENT_ID_LEN];
    size_t got = 0;
    while (got < sizeof r) {
        const ssize_t n = getrandom(r + got, sizeof r - got, 0);
        if (n > 0)
            got += size_t(n);
        else if (errno != EINTR)
            break;
    }
    // Only the bytes getrandom did not supply are drawn from the device.
    if (got < sizeof r) {
        // No getrandom (old kernel): the C++ device is the system's source too.
        std::random_device device;
        for (size_t i = got; i < sizeof r; ++i)
            r[i] = uint8_t(device());
    }
    // The first draw picks the case, the second the letter.
    for (int i = 0; i < VNS_CLIENT_ID_LEN; ++i)
        out[i] = char((r[2 * i] % 2 ? 'A' : 'a') + r[2 * i + 1] % 26);
    out[VNS_CLIENT_ID_LEN] = '\0';
}

int Vns_FindValue(const char *text, const char *key, const char **value, size_t *length)
{
    if (!text || !key || !*key || !value || !length)
        return -1;
    const char *at = std::strstr(text, key);
    if (!at)
        return -1;
    const char *begin = at + std::strlen(key);
    // E.g. text "Port:80\r\n" and key "Port:" give a value pointing at "80" with length 2; it is
    // not NUL-terminated.
    const char *end = std::strstr(begin, "\r\n");
    if (!end)
        return -1;
    *value = begin;
    *length = size_t(end - begin);
    return 0;
}

void Vns_MagicPacket(uint8_t out[VNS_MAGIC_PACKET], const uint8_t mac[6])
{
    std::memset(out, 0xFF, 6);
    // Copy i starts at 6 + 6·i, so the last copy fills bytes 96 to 101.
    for (int i = 0; i < 16; ++i)
        std::memcpy(out + 6 + 6 * i, mac, 6);
}
