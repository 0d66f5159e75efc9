#pragma once
// The stack's print helper. Every message starts with "[%s][%4d],%s:" (source
// file name, line, function) and goes to standard output.
//
// Each source file that prints declares its own verbosity switch once, after
// its includes:
//     WZ_STACK_LOG_FILE_SWITCH();
// and then prints with
//     WZ_LOGV("...\n", ...)  only while this file's switch is on (it starts off)
//     WZ_LOGA("...\n", ...)  always (the messages marked as always printed)
// The format text is the message after the prefix. Never pass a payload, key
// or password to these macros.
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace wzstacklog {

// The last path component of a source path, computed at compile time.
constexpr const char *baseName(const char *path)
{
    const char *name = path;
    for (const char *p = path; *p; ++p)
        if (*p == '/')
            name = p + 1;
    return name;
}

// Prints the prefix and the message as one line in one write, so lines of
// several threads never interleave. The line feeds a message ends with
// (many end with two) become the line's one line feed: no empty lines.
__attribute__((format(printf, 4, 5))) inline void print(const char *file, int line, const char *func,
                                                        const char *fmt, ...)
{
    char text[2048];
    int n = std::snprintf(text, sizeof text, "[%s][%4d],%s:", file, line, func);
    if (n < 0)
        return;
    if (n < int(sizeof text)) {
        va_list ap;
        va_start(ap, fmt);
        std::vsnprintf(text + n, sizeof text - size_t(n), fmt, ap);
        va_end(ap);
    }
    size_t end = std::strlen(text);
    while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r'))
        --end;
    if (end > sizeof text - 2)
        end = sizeof text - 2;
    text[end] = '\n';
    text[end + 1] = '\0';
    std::fputs(text, stdout);
    std::fflush(stdout);
}

}  // namespace wzstacklog

// A file's verbosity switch: off, and nothing in the stack turns it on. It is a
// variable rather than a constant so a developer can flip it in a debugger.
#define WZ_STACK_LOG_FILE_SWITCH() [[maybe_unused]] static bool wz_stack_log_verbose = false

#define WZ_LOGA(...) ::wzstacklog::print(::wzstacklog::baseName(__FILE__), __LINE__, __func__, __VA_ARGS__)
#define WZ_LOGV(...)                 \
    do {                             \
        if (wz_stack_log_verbose)    \
            WZ_LOGA(__VA_ARGS__);    \
    } while (0)
