#include "LanscoutSDK/sendBrocast/Diagnostics.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace lanscout {

namespace {

// Threads print at once; each line stays whole. Leaked on purpose: detached
// threads may still print while statics are destroyed.
std::mutex &printMutex()
{
    static std::mutex *m = new std::mutex;
    return *m;
}

}  // namespace

void diagnostic(const char *file, int line, const char *function, const char *format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::lock_guard<std::mutex> lock(printMutex());
    std::printf("(%s%d)%s: %s\n", file, line, function, text);
    std::fflush(stdout);
}

void objectLog(const char *function, int line, const char *format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::lock_guard<std::mutex> lock(printMutex());
    std::fprintf(stderr, "[函数名:%s][行号:%d]%s\n", function, line, text);
}

}  // namespace lanscout
