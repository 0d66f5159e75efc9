#pragma once
// Object logger of the SDK's classes: one line per call,
// "<file name>  <function>   <line>    <text>       " followed by the values,
// written with a time and process prefix to standard error. Gated like the
// plain logger (Wz_Log.h), with a debug flag and level filter of its own.
#include <QString>
#include <QVariant>

// file, function and line of the caller:
//   WZ_NSLOG(Wz_NSLogE1, QStringLiteral("state"), state, 0, 1, 0)
#define WZ_NSLOG(op, ...) WzNSLog::op(__FILE__, __func__, __LINE__, __VA_ARGS__)
// The same calls for the client's own objects, the camera and the pages
// (WzClientNSLog below).
#define WZ_CLIENT_NSLOG(op, ...) WzClientNSLog::op(__FILE__, __func__, __LINE__, __VA_ARGS__)

// The log calls, once for the SDK's own modules (WzNSLog) and once for the
// client's own objects (WzClientNSLog). Both are this logger's lines; while
// the SDK loggers are absent (the OpenGL build, Wz_Log.h) the SDK's print
// nothing and the client's are written as plain lines (Wz_PlainLine: the
// function, the line, the text and the values), whatever their types and
// levels.
template <bool Client>
struct WzNSLogCalls {
    // Whether a call of this type and level prints now: work that only
    // feeds a line can be skipped.
    static bool prints(int Typ, int Levl);

    static void Wz_NSLogE(const char *file, const char *fun, int lin, const QString &cust, int Typ, int Levl);
    // Integers print with %d, or %x when He is not 0.
    static void Wz_NSLogE1(const char *file, const char *fun, int lin, const QString &cust, int val, int He,
                           int Typ, int Levl);
    static void Wz_NSLogE2(const char *file, const char *fun, int lin, const QString &cust, int val, int val2,
                           int He, int Typ, int Levl);
    static void Wz_NSLogE3(const char *file, const char *fun, int lin, const QString &cust, int val, int val2,
                           int val3, int He, int Typ, int Levl);
    static void Wz_NSLogE4(const char *file, const char *fun, int lin, const QString &cust, int val, int val2,
                           int val3, int val4, int He, int Typ, int Levl);
    static void Wz_NSLogE5(const char *file, const char *fun, int lin, const QString &cust, int val, int val2,
                           int val3, int val4, int val5, int He, int Typ, int Levl);
    static void Wz_NSLogE6(const char *file, const char *fun, int lin, const QString &cust, int val, int val2,
                           int val3, int val4, int val5, int val6, int He, int Typ, int Levl);
    static void Wz_NSLogE7(const char *file, const char *fun, int lin, const QString &cust, int val, int val2,
                           int val3, int val4, int val5, int val6, int val7, int He, int Typ, int Levl);
    static void Wz_NSLogE8(const char *file, const char *fun, int lin, const QString &cust, int val, int val2,
                           int val3, int val4, int val5, int val6, int val7, int val8, int He, int Typ, int Levl);

    // Objects print with their description (texts as they are).
    static void Wz_NSLogEstr(const char *file, const char *fun, int lin, const QString &cust, const QVariant &val,
                             int Typ, int Levl);
    static void Wz_NSLogEstr2(const char *file, const char *fun, int lin, const QString &cust, const QVariant &val,
                              const QVariant &val2, int Typ, int Levl);
    static void Wz_NSLogEstr3(const char *file, const char *fun, int lin, const QString &cust, const QVariant &val,
                              const QVariant &val2, const QVariant &val3, int Typ, int Levl);
};
extern template struct WzNSLogCalls<false>;
extern template struct WzNSLogCalls<true>;

class WzNSLog : public WzNSLogCalls<false> {
public:
    WzNSLog() = delete;

    static int init() { return 1; }

    // Always logs the change, then stores both values (nothing while the
    // loggers are absent, Wz_Log.h).
    static void Wz_SetDebugFlag(int debugFlag, int levelFlag);
    static int Wz_GetDebugFlag();
    static int Wz_GetLevelFlag();

    static void Wz_NSLogV(const char *, const char *, int, const QString &, int, int, int) {}

    // Where finished lines go (without the time and process prefix); null
    // restores standard error. Set it before logging threads start.
    using Sink = void (*)(const QString &line);
    static void setSink(Sink sink);

    // The last path component: "/path/to/AppDelegate" gives "AppDelegate".
    static QString lastPathComponent(const QString &path);
    // The description an object prints with.
    static QString describe(const QVariant &value);
};

using WzClientNSLog = WzNSLogCalls<true>;

// Sets both SDK loggers at once: this one from (l, level), the plain logger
// from (c, level). The run log passes (1, 1, 0), (1, 1, 1) or (0, 0, 0).
void WzSetDebugFlagLAndCAndLevel(int l, int c, int level);
