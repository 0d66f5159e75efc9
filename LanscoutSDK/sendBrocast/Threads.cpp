/*
 * Runs work on detached threads and counts them in one atomic. spawn raises the count before the
 * thread exists and lowers it when the work returns or when no thread can be made; liveThreads
 * reads that count.
 */
#include "LanscoutSDK/sendBrocast/Threads.h"

#include "LanscoutSDK/sendBrocast/Diagnostics.h"

#include <atomic>
#include <chrono>
#include <system_error>
#include <thread>

namespace lanscout::detail {
namespace {
std::atomic<int> g_live{0};
}

bool spawn(std::function<void()> work)
{
    g_live.fetch_add(1);
    try {
        std::thread([work = std::move(work)] {
            work();
            g_live.fetch_sub(1);
        }).detach();
    } catch (const std::system_error &) {
        g_live.fetch_sub(1);
        LS_PRINT("pthread_create failed");
        return false;
    }
    return true;
}

int liveThreads() { return g_live.load(); }

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace lanscout::detail
