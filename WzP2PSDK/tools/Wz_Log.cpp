/*
 * Implements the plain logger: each call builds a std::string from the file path, function, line,
 * text and int or C-string values and writes it to standard output, or to a sink, with one fwrite.
 * Lines pass only through Wz_LogPasses with this logger's own flag and level filter. While the
 * loggers are marked absent, the filtered calls and Wz_SetDebugFlag do nothing, and Wz_ClientLogE
 * writes plain lines to standard error through Wz_PlainLine instead.
 */
#include "WzP2PSDK/tools/Wz_Log.h"

#include <atomic>
#include <cstdio>
#include <initializer_list>
#include <string>

namespace {

// Written on the main thread, read by every logging thread; a reader may see
// the old value for a moment after a change.
std::atomic<int> gDebugFlag{0};
// 0 lets any level pass, 1 only level 1, any other value nothing.
std::atomic<int> gLevelFilter{1};
// The sink receives the whole record, its leading line feed and trailing blanks included.
std::atomic<Wz_LogSinkFn> gSink{nullptr};
// Read by passes, Wz_SetDebugFlag, Wz_ClientLogE and, through Wz_LoggersAbsent, the object logger.
std::atomic<bool> gAbsent{false};

void emitLine(const std::string &line) {
    if (Wz_LogSinkFn sink = gSink.load()) {
        sink(line.data(), line.size());
        return;
    }
    std::fwrite(line.data(), 1, line.size(), stdout);  // one call: lines stay whole
}

const char *orNull(const char *s) { return s ? s : "(null)"; }

std::string head(const char *file, const char *func, int line, const char *text) {
    // Each record begins with a line feed and keeps the full file path, unlike the object logger's
    // last path component.
    std::string s = "\n";
    s += orNull(file);
    s += "  ";
    s += orNull(func);
    s += "   ";
    s += std::to_string(line);
    s += "    ";
    s += orNull(text);
    return s;
}

constexpr const char *kGap = "      ";
// A record ends with blanks, a line feed and one blank; the next record's leading line feed ends
// that one-blank line.
constexpr const char *kEnd = "      \n ";

bool passes(int type, int level) {
    return !gAbsent.load() && Wz_LogPasses(gDebugFlag.load(), gLevelFilter.load(), type, level);
}

// The gap goes before every value, the first included. Sixteen bytes hold the longest outputs,
// "-2147483648" in decimal and eight hex digits.
void appendValues(std::string &s, std::initializer_list<int> values, int hex, const char *gap) {
    char buf[16];
    for (int v : values) {
        if (hex)
            std::snprintf(buf, sizeof buf, "%x", static_cast<unsigned>(v));
        else
            std::snprintf(buf, sizeof buf, "%d", v);
        s += gap;
        s += buf;
    }
}

int logInts(const char *file, const char *func, int line, const char *text, std::initializer_list<int> values,
            int hex, int type, int level) {
    // Filtered and printed lines both return 0.
    if (!passes(type, level)) return 0;
    std::string s = head(file, func, line, text);
    appendValues(s, values, hex, kGap);
    s += kEnd;
    emitLine(s);
    return 0;
}

int logStrs(const char *file, const char *func, int line, const char *text, std::initializer_list<const char *> values,
            int type, int level) {
    if (!passes(type, level)) return 0;
    std::string s = head(file, func, line, text);
    for (const char *v : values) {
        s += kGap;
        // A null value prints as "(null)".
        s += orNull(v);
    }
    s += kEnd;
    emitLine(s);
    return 0;
}

}  // namespace

bool Wz_LogPasses(int debugFlag, int levelFilter, int type, int level) {
    // Only type 1 can pass, and only with a nonzero flag. With flag 1, filter 0 passes levels 0
    // and 1 and filter 1 passes level 1 only, so (1, 1, 1, 0) is false and (1, 0, 1, 0) true.
    if (type != 1 || debugFlag == 0) return false;
    return levelFilter == 0 || (levelFilter == 1 && level == 1);
}

int Wz_LogE(const char *file, const char *func, int line, const char *text, int type, int level) {
    return logInts(file, func, line, text, {}, 0, type, level);
}

int Wz_LogE1(const char *file, const char *func, int line, const char *text, int v1, int hex, int type, int level) {
    return logInts(file, func, line, text, {v1}, hex, type, level);
}

int Wz_LogE2(const char *file, const char *func, int line, const char *text, int v1, int v2, int hex, int type,
             int level) {
    return logInts(file, func, line, text, {v1, v2}, hex, type, level);
}

int Wz_LogE3(const char *file, const char *func, int line, const char *text, int v1, int v2, int v3, int hex,
             int type, int level) {
    return logInts(file, func, line, text, {v1, v2, v3}, hex, type, level);
}

int Wz_LogE4(const char *file, const char *func, int line, const char *text, int v1, int v2, int v3, int v4,
             int hex, int type, int level) {
    return logInts(file, func, line, text, {v1, v2, v3, v4}, hex, type, level);
}

int Wz_LogE5(const char *file, const char *func, int line, const char *text, int v1, int v2, int v3, int v4,
             int v5, int hex, int type, int level) {
    return logInts(file, func, line, text, {v1, v2, v3, v4, v5}, hex, type, level);
}

int Wz_LogE6(const char *file, const char *func, int line, const char *text, int v1, int v2, int v3, int v4,
             int v5, int v6, int hex, int type, int level) {
    return logInts(file, func, line, text, {v1, v2, v3, v4, v5, v6}, hex, type, level);
}

int Wz_LogE7(const char *file, const char *func, int line, const char *text, int v1, int v2, int v3, int v4,
             int v5, int v6, int v7, int hex, int type, int level) {
    return logInts(file, func, line, text, {v1, v2, v3, v4, v5, v6, v7}, hex, type, level);
}

int Wz_LogEstr(const char *file, const char *func, int line, const char *text, const char *s1, int type,
               int level) {
    return logStrs(file, func, line, text, {s1}, type, level);
}

int Wz_LogEstr2(const char *file, const char *func, int line, const char *text, const char *s1, const char *s2,
                int type, int level) {
    return logStrs(file, func, line, text, {s1, s2}, type, level);
}

int Wz_LogEstr3(const char *file, const char *func, int line, const char *text, const char *s1, const char *s2,
                const char *s3, int type, int level) {
    return logStrs(file, func, line, text, {s1, s2, s3}, type, level);
}

int Wz_LogEstr4(const char *file, const char *func, int line, const char *text, const char *s1, const char *s2,
                const char *s3, const char *s4, int type, int level) {
    return logStrs(file, func, line, text, {s1, s2, s3, s4}, type, level);
}

int Wz_SetDebugFlag(int debugFlag, int levelFilter) {
    // While absent, neither the line nor the new values are written.
    if (gAbsent.load()) return 0;
    char buf[512];
    std::snprintf(buf, sizeof buf, "(%s%d)%s: \n\tSetDebugFlag  %d      %d   ", __FILE__, __LINE__, __func__,
                  debugFlag, levelFilter);
    // The change line bypasses passes, so it prints even with the flag still 0, and it precedes
    // the stores.
    emitLine(buf);
    gDebugFlag = debugFlag;
    gLevelFilter = levelFilter;
    return 0;
}

int Wz_GetDebugFlag() { return gDebugFlag.load(); }
int Wz_GetLevelFilter() { return gLevelFilter.load(); }

void Wz_SetLogSink(Wz_LogSinkFn sink) { gSink = sink; }

void Wz_SetLoggersAbsent(bool absent) { gAbsent = absent; }
bool Wz_LoggersAbsent() { return gAbsent.load(); }

void Wz_PlainLine(const char *function, int line, const char *message, std::size_t length) {
    // A message that ends its own line keeps to one line here.
    while (length > 0 && (message[length - 1] == '\n' || message[length - 1] == ' ')) --length;
    // Trailing blanks go as well as line feeds, so "done " ending in a line feed becomes "done".
    // The labels come straight before the message with no separator, and no flag or level applies.
    std::string s = "[函数名:";
    s += orNull(function);
    s += "][行号:";
    s += std::to_string(line);
    s += ']';
    s.append(message, length);
    s += '\n';
    std::fwrite(s.data(), 1, s.size(), stderr);  // one call: lines of several threads stay whole
}

int Wz_ClientLogE(const char *file, const char *func, int line, const char *text, std::initializer_list<int> values,
                  int hex, int type, int level) {
    // While the loggers are present this is the filtered logInts. While absent, type and level are
    // ignored and the values follow the text after single blanks: text "state", values 3 and 10,
    // hex 0 gives "state 3 10" after the labels.
    if (!gAbsent.load()) return logInts(file, func, line, text, values, hex, type, level);
    std::string s = orNull(text);
    appendValues(s, values, hex, " ");
    Wz_PlainLine(func, line, s.data(), s.size());
    return 0;
}
