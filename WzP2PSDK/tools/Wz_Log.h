#pragma once
// Logger of the plain SDK modules: one printf-style line per call on
// standard output, printed only for type-1 calls while the debug flag is set
// and the level filter lets the call's level through (filter 0: every level;
// filter 1: level 1 only; any other filter: nothing). Plain C++, no Qt.
#include <cstddef>
#include <initializer_list>

// file, function and line of the caller: WZ_LOG(Wz_LogE1, "bad size", n, 0, 1, 1)
#define WZ_LOG(fn, ...) fn(__FILE__, __func__, __LINE__, __VA_ARGS__)

// Each call prints "\n<file>  <function>   <line>    <text>", the values
// (%d, or %x when `hex` is not 0) each after a run of blanks, and a line
// feed. The results carry no meaning.
int Wz_LogE(const char *file, const char *func, int line, const char *text, int type, int level);
int Wz_LogE1(const char *file, const char *func, int line, const char *text, int v1, int hex, int type,
             int level);
int Wz_LogE2(const char *file, const char *func, int line, const char *text, int v1, int v2, int hex, int type,
             int level);
int Wz_LogE3(const char *file, const char *func, int line, const char *text, int v1, int v2, int v3, int hex,
             int type, int level);
int Wz_LogE4(const char *file, const char *func, int line, const char *text, int v1, int v2, int v3, int v4,
             int hex, int type, int level);
int Wz_LogE5(const char *file, const char *func, int line, const char *text, int v1, int v2, int v3, int v4,
             int v5, int hex, int type, int level);
int Wz_LogE6(const char *file, const char *func, int line, const char *text, int v1, int v2, int v3, int v4,
             int v5, int v6, int hex, int type, int level);
int Wz_LogE7(const char *file, const char *func, int line, const char *text, int v1, int v2, int v3, int v4,
             int v5, int v6, int v7, int hex, int type, int level);

int Wz_LogEstr(const char *file, const char *func, int line, const char *text, const char *s1, int type,
               int level);
int Wz_LogEstr2(const char *file, const char *func, int line, const char *text, const char *s1, const char *s2,
                int type, int level);
int Wz_LogEstr3(const char *file, const char *func, int line, const char *text, const char *s1, const char *s2,
                const char *s3, int type, int level);
int Wz_LogEstr4(const char *file, const char *func, int line, const char *text, const char *s1, const char *s2,
                const char *s3, const char *s4, int type, int level);

// Stores the debug flag (starts 0, off) and the level filter (starts 1);
// always prints one line saying so.
int Wz_SetDebugFlag(int debugFlag, int levelFilter);
int Wz_GetDebugFlag();
int Wz_GetLevelFilter();

// The OpenGL build's program has neither SDK logger, this one nor the
// object logger (WzNSLog.h): while they are absent both print nothing, and
// setting their flags neither prints nor stores anything. The client's own
// objects (the camera, the players, the pages) then write their lines in the
// plain form below instead, whatever the lines' types and levels. Set at
// start, before logging threads run.
void Wz_SetLoggersAbsent(bool absent);
bool Wz_LoggersAbsent();

// One line of the plain form on standard error, in one write:
// "[函数名:<function>][行号:<line>]" followed by the message and a line feed.
// It carries no flags or levels. Never pass it a password or key.
void Wz_PlainLine(const char *function, int line, const char *message, std::size_t length);

// A line of the client's own objects below Qt (the local player): the
// values print as with Wz_LogE1 to Wz_LogE7. While the loggers are absent it
// is a plain line whatever its type and level; otherwise this logger's line.
//   WZ_CLIENT_LOG("frame too large", {length}, 0, 1, 1)
int Wz_ClientLogE(const char *file, const char *func, int line, const char *text, std::initializer_list<int> values,
                  int hex, int type, int level);
#define WZ_CLIENT_LOG(text, ...) Wz_ClientLogE(__FILE__, __func__, __LINE__, (text), __VA_ARGS__)

// Whether a call of this type and level prints under the given flags.
bool Wz_LogPasses(int debugFlag, int levelFilter, int type, int level);

// Where finished lines go; null restores standard output. For tests and the
// run log; set it before logging threads start.
using Wz_LogSinkFn = void (*)(const char *line, std::size_t length);
void Wz_SetLogSink(Wz_LogSinkFn sink);

