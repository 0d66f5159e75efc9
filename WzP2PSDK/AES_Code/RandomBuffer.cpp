/*
 * Keeps one process-wide 32-byte buffer of values in 0..127 behind a mutex. Fill draws from
 * getrandom, masks the values, stores them and makes the buffer on first use. Read copies them
 * out, and Free wipes and drops them, after which Read fails until the next Fill.
 */
#include "WzP2PSDK/AES_Code/RandomBuffer.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <sys/random.h>

namespace {

std::mutex g_lock;
std::unique_ptr<uint8_t[]> g_buffer;

bool systemRandom(uint8_t *out, size_t n)
{
    size_t got = 0;
    // getrandom may return fewer bytes than asked or be interrupted by a signal, so the loop
    // retries until all n bytes have arrived.
    while (got < n) {
        ssize_t r = getrandom(out + got, n - got, 0);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        got += size_t(r);
    }
    return true;
}

}  // namespace

int WZ_RandomBuffer_Fill(uint8_t *out)
{
    uint8_t fresh[WZ_RANDOM_BUFFER_SIZE];
    // Drawing into a local array first means a failed draw leaves the shared buffer as it was, and
    // the lock is held only for the copies.
    if (!systemRandom(fresh, sizeof fresh))
        return -1;
    // 128 divides 256, so keeping the low seven bits leaves every value equally likely.
    for (uint8_t &b : fresh)
        b &= 0x7F;
    std::lock_guard<std::mutex> hold(g_lock);
    if (!g_buffer)
        g_buffer = std::make_unique<uint8_t[]>(WZ_RANDOM_BUFFER_SIZE);
    std::memcpy(g_buffer.get(), fresh, sizeof fresh);
    if (out)
        std::memcpy(out, fresh, sizeof fresh);
    return WZ_RANDOM_BUFFER_SIZE;
}

int WZ_RandomBuffer_Read(uint8_t *out)
{
    std::lock_guard<std::mutex> hold(g_lock);
    if (!out || !g_buffer)
        return -1;
    std::memcpy(out, g_buffer.get(), WZ_RANDOM_BUFFER_SIZE);
    return WZ_RANDOM_BUFFER_SIZE;
}

int WZ_RandomBuffer_Free()
{
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_buffer)
        explicit_bzero(g_buffer.get(), WZ_RANDOM_BUFFER_SIZE);
    g_buffer.reset();
    return 0;
}
