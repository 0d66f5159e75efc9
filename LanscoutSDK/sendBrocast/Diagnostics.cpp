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

// Writes the prefix and the formatted text as one line.
void printLine(FILE *to, const char *prefix, const char *format, va_list args)
{
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    std::lock_guard<std::mutex> lock(printMutex());
    std::fprintf(to, "%s%s\n", prefix, text);
    std::fflush(to);
}

}  // namespace

void diagnostic(const char *file, int line, const char *function, const char *format, ...)
{
    char prefix[512];
    std::snprintf(prefix, sizeof prefix, "(%s%d)%s: ", file, line, function);
    va_list args;
    va_start(args, format);
    printLine(stdout, prefix, format, args);
    va_end(args);
}

void objectLog(const char *function, int line, const char *format, ...)
{
    char prefix[256];
    std::snprintf(prefix, sizeof prefix, "[函数名:%s][行号:%d]", function, line);
    va_list args;
    va_start(args, format);
    printLine(stderr, prefix, format, args);
    va_end(args);
}

}  // namespace lanscout
