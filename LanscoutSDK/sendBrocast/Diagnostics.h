#pragma once
// Diagnostics. The protocol layer prints one line on standard output per
// call, introduced by "(<source path><line>)<function>: "; the tool's
// objects log on standard error with lines that begin
// "[函数名:<function>][行号:<line>]". Neither is ever given a password or a
// command text that carries credentials.
namespace lanscout {

void diagnostic(const char *file, int line, const char *function, const char *format, ...)
    __attribute__((format(printf, 4, 5)));
void objectLog(const char *function, int line, const char *format, ...) __attribute__((format(printf, 3, 4)));

}  // namespace lanscout

#define LS_PRINT(...) ::lanscout::diagnostic(__FILE__, __LINE__, __func__, __VA_ARGS__)
#define LS_LOG(...) ::lanscout::objectLog(__func__, __LINE__, __VA_ARGS__)
