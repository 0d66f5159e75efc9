/*
 * Builds the object logger's lines: each call turns the caller's file, function, line, text and
 * integer or QVariant values into one line, checks it against this logger's own debug flag and
 * level through Wz_LogPasses, and hands it to the sink or to standard error behind a time,
 * program, process and thread prefix. While the SDK loggers are absent, the SDK's calls print
 * nothing and the client's calls skip the filter and go to Wz_PlainLine. Flags and sink are
 * atomics, so any thread may log while another changes them.
 */
#include "WzP2PSDK/tools/WzNSLog.h"

#include "WzP2PSDK/tools/Wz_Log.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <initializer_list>
#include <unistd.h>

namespace {

// Starts at 0, so no line passes the filter until Wz_SetDebugFlag stores a nonzero flag.
std::atomic<int> gDebugFlag{0};
// Level filter: 0 lets any level through, 1 only calls of level 1, and any other value none
// (Wz_LogPasses).
std::atomic<int> gLevelFlag{1};
// Null means standard error; emitLine loads it once per line, so each line goes whole to one
// destination.
std::atomic<WzNSLog::Sink> gSink{nullptr};

// The platform log's own prefix: local time, program name, process and thread.
void writeStderr(const QString &line) {
    // Local time to the millisecond, the application name, then the process id in decimal and the
    // thread id in hex inside the brackets.
    const QString prefix = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + u' ' +
                           QCoreApplication::applicationName() + QStringLiteral("[%1:%2] ")
                               .arg(::getpid())
                               .arg(reinterpret_cast<quintptr>(QThread::currentThreadId()), 0, 16);
    const QByteArray out = (prefix + line + u'\n').toUtf8();
    std::fwrite(out.constData(), 1, size_t(out.size()), stderr);  // one call: lines stay whole
}

// A sink receives the line without the prefix; only the standard-error path adds it.
void emitLine(const QString &line) {
    if (WzNSLog::Sink sink = gSink.load())
        sink(line);
    else
        writeStderr(line);
}

// The absent switch is checked first, so while the loggers are absent nothing passes, whatever the
// flags are.
bool passes(int type, int level) {
    return !Wz_LoggersAbsent() && Wz_LogPasses(gDebugFlag.load(), gLevelFlag.load(), type, level);
}

// A text that ends its own line ("...\n") keeps the values on that line: the
// line feeds it ends with are dropped.
QString textOf(const QString &cust) {
    // Only trailing line feeds go, not blanks: "state" with two line feeds gives "state", while
    // "state " with one keeps its blank.
    qsizetype end = cust.size();
    while (end > 0 && cust.at(end - 1) == u'\n') --end;
    return cust.left(end);
}

// A null file or function prints as "(null)" and the file shrinks to its last path component. With
// gaps of two, three and four blanks and seven after the text, ("/src/Foo.cpp", "run", 42,
// "state") gives "Foo.cpp  run   42    state       ", ready for the first value.
QString head(const char *file, const char *fun, int lin, const QString &cust) {
    return WzNSLog::lastPathComponent(QString::fromUtf8(file ? file : "(null)")) + QStringLiteral("  ") +
           QString::fromUtf8(fun ? fun : "(null)") + QStringLiteral("   ") + QString::number(lin) +
           QStringLiteral("    ") + textOf(cust) + QStringLiteral("       ");
}

// Put only between values; the seven blanks at the end of head already precede the first.
constexpr QStringView kGap = u"   ";

// The plain form of a client's line: the text, then each value after a blank.
void plainLine(const char *fun, int lin, const QString &message) {
    // Passes the UTF-8 bytes with their count; Wz_PlainLine trims trailing line feeds and blanks
    // and puts the function and line labels in front.
    const QByteArray text = message.toUtf8();
    Wz_PlainLine(fun, lin, text.constData(), size_t(text.size()));
}

// Hex goes through unsigned, so -1 prints as "ffffffff"; decimal keeps the sign.
QString intText(int v, int He) { return He ? QString::number(static_cast<unsigned>(v), 16) : QString::number(v); }

void logInts(bool client, const char *file, const char *fun, int lin, const QString &cust,
             std::initializer_list<int> values, int He, int Typ, int Levl) {
    // Client calls while the loggers are absent skip Typ, Levl and the head: text "state" with
    // values 3 and 10 and He 1 becomes "state 3 a".
    if (client && Wz_LoggersAbsent()) {
        QString s = textOf(cust);
        for (int v : values) s += u' ' + intText(v, He);
        plainLine(fun, lin, s);
        return;
    }
    // Every other call, SDK calls while the loggers are absent included, must pass this logger's
    // filter.
    if (!passes(Typ, Levl)) return;
    QString s = head(file, fun, lin, cust);
    bool first = true;
    // Values are joined by three blanks, so the same call gives the head followed by "3   a".
    for (int v : values) {
        if (!first) s += kGap;
        first = false;
        s += intText(v, He);
    }
    emitLine(s);
}

void logObjects(bool client, const char *file, const char *fun, int lin, const QString &cust,
                std::initializer_list<const QVariant *> values, int Typ, int Levl) {
    // Same split as logInts: absent client calls put each description after a single blank,
    // unfiltered.
    if (client && Wz_LoggersAbsent()) {
        QString s = textOf(cust);
        for (const QVariant *v : values) s += u' ' + WzNSLog::describe(*v);
        plainLine(fun, lin, s);
        return;
    }
    if (!passes(Typ, Levl)) return;
    QString s = head(file, fun, lin, cust);
    bool first = true;
    for (const QVariant *v : values) {
        if (!first) s += kGap;
        first = false;
        s += WzNSLog::describe(*v);
    }
    emitLine(s);
}

}  // namespace

// Returns without storing while the loggers are absent. Otherwise the change line goes straight to
// emitLine, not through the filter, so it prints even while the current flag is 0, and it is
// written before the new values take effect.
void WzNSLog::Wz_SetDebugFlag(int debugFlag, int levelFlag) {
    if (Wz_LoggersAbsent()) return;
    emitLine(QStringLiteral("[函数名:%1][行号:%2]     Setmocdebugflag  %3   %4")
             .arg(QString::fromUtf8(__func__))
             .arg(__LINE__)
             .arg(debugFlag)
             .arg(levelFlag));
    gDebugFlag = debugFlag;
    gLevelFlag = levelFlag;
}

int WzNSLog::Wz_GetDebugFlag() { return gDebugFlag.load(); }
int WzNSLog::Wz_GetLevelFlag() { return gLevelFlag.load(); }

// Mirrors the gates of logInts and logObjects, so true means the matching log call would produce a
// line.
template <bool Client>
bool WzNSLogCalls<Client>::prints(int Typ, int Levl) {
    return (Client && Wz_LoggersAbsent()) || passes(Typ, Levl);
}

template <bool Client>
void WzNSLogCalls<Client>::Wz_NSLogE(const char *file, const char *fun, int lin, const QString &cust, int Typ,
                                     int Levl) {
    // With no values the line ends in the head's seven trailing blanks.
    logInts(Client, file, fun, lin, cust, {}, 0, Typ, Levl);
}

template <bool Client>
void WzNSLogCalls<Client>::Wz_NSLogE1(const char *file, const char *fun, int lin, const QString &cust, int val,
                                      int He, int Typ, int Levl) {
    logInts(Client, file, fun, lin, cust, {val}, He, Typ, Levl);
}

template <bool Client>
void WzNSLogCalls<Client>::Wz_NSLogE2(const char *file, const char *fun, int lin, const QString &cust, int val,
                                      int val2, int He, int Typ, int Levl) {
    logInts(Client, file, fun, lin, cust, {val, val2}, He, Typ, Levl);
}

template <bool Client>
void WzNSLogCalls<Client>::Wz_NSLogE3(const char *file, const char *fun, int lin, const QString &cust, int val,
                                      int val2, int val3, int He, int Typ, int Levl) {
    logInts(Client, file, fun, lin, cust, {val, val2, val3}, He, Typ, Levl);
}

template <bool Client>
void WzNSLogCalls<Client>::Wz_NSLogE4(const char *file, const char *fun, int lin, const QString &cust, int val,
                                      int val2, int val3, int val4, int He, int Typ, int Levl) {
    logInts(Client, file, fun, lin, cust, {val, val2, val3, val4}, He, Typ, Levl);
}

template <bool Client>
void WzNSLogCalls<Client>::Wz_NSLogE5(const char *file, const char *fun, int lin, const QString &cust, int val,
                                      int val2, int val3, int val4, int val5, int He, int Typ, int Levl) {
    logInts(Client, file, fun, lin, cust, {val, val2, val3, val4, val5}, He, Typ, Levl);
}

template <bool Client>
void WzNSLogCalls<Client>::Wz_NSLogE6(const char *file, const char *fun, int lin, const QString &cust, int val,
                                      int val2, int val3, int val4, int val5, int val6, int He, int Typ, int Levl) {
    logInts(Client, file, fun, lin, cust, {val, val2, val3, val4, val5, val6}, He, Typ, Levl);
}

template <bool Client>
void WzNSLogCalls<Client>::Wz_NSLogE7(const char *file, const char *fun, int lin, const QString &cust, int val,
                                      int val2, int val3, int val4, int val5, int val6, int val7, int He, int Typ,
                                      int Levl) {
    logInts(Client, file, fun, lin, cust, {val, val2, val3, val4, val5, val6, val7}, He, Typ, Levl);
}

template <bool Client>
void WzNSLogCalls<Client>::Wz_NSLogE8(const char *file, const char *fun, int lin, const QString &cust, int val,
                                      int val2, int val3, int val4, int val5, int val6, int val7, int val8, int He,
                                      int Typ, int Levl) {
    logInts(Client, file, fun, lin, cust, {val, val2, val3, val4, val5, val6, val7, val8}, He, Typ, Levl);
}

template <bool Client>
void WzNSLogCalls<Client>::Wz_NSLogEstr(const char *file, const char *fun, int lin, const QString &cust,
                                        const QVariant &val, int Typ, int Levl) {
    logObjects(Client, file, fun, lin, cust, {&val}, Typ, Levl);
}

template <bool Client>
void WzNSLogCalls<Client>::Wz_NSLogEstr2(const char *file, const char *fun, int lin, const QString &cust,
                                         const QVariant &val, const QVariant &val2, int Typ, int Levl) {
    logObjects(Client, file, fun, lin, cust, {&val, &val2}, Typ, Levl);
}

template <bool Client>
void WzNSLogCalls<Client>::Wz_NSLogEstr3(const char *file, const char *fun, int lin, const QString &cust,
                                         const QVariant &val, const QVariant &val2, const QVariant &val3, int Typ,
                                         int Levl) {
    logObjects(Client, file, fun, lin, cust, {&val, &val2, &val3}, Typ, Levl);
}

// The header declares both instantiations extern, so the members of both variants are compiled
// only here.
template struct WzNSLogCalls<false>;
template struct WzNSLogCalls<true>;

void WzNSLog::setSink(Sink sink) { gSink = sink; }

// Trailing slashes are ignored and a path of slashes only gives "/". For "/a/b//" end stops at 4,
// the last slash before it is at 2, so mid(3, 1) gives "b"; with no slash lastIndexOf gives -1 and
// the text up to end is returned.
QString WzNSLog::lastPathComponent(const QString &path) {
    qsizetype end = path.size();
    while (end > 1 && path.at(end - 1) == u'/') --end;
    if (end == 1 && path.at(0) == u'/') return QStringLiteral("/");
    const qsizetype slash = path.lastIndexOf(u'/', end - 1);
    return path.mid(slash + 1, end - slash - 1);
}

// Lists and maps recurse into their elements; any type not listed uses toString.
QString WzNSLog::describe(const QVariant &value) {
    switch (value.typeId()) {
    // A default-constructed QVariant has no type and prints "(null)".
    case QMetaType::UnknownType: return QStringLiteral("(null)");
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::QByteArray: {
        // Bytes in groups of four, as data objects describe themselves.
        const QByteArray hex = value.toByteArray().toHex();
        QString s = QStringLiteral("<");
        // Eight hex digits per group: bytes 01 02 03 04 05 give "<01020304 05>", and an empty
        // array gives "<>".
        for (qsizetype i = 0; i < hex.size(); i += 8) {
            if (i) s += u' ';
            s += QString::fromLatin1(hex.mid(i, 8));
        }
        return s + u'>';
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        QStringList parts;
        // Both list types convert through toList; the list ("a", 2) gives "(a, 2)".
        for (const QVariant &v : value.toList()) parts << describe(v);
        return u'(' + parts.join(QStringLiteral(", ")) + u')';
    }
    case QMetaType::QVariantMap: {
        QString s = QStringLiteral("{");
        const QVariantMap map = value.toMap();
        // QVariantMap iterates in key order, so keys b=1 and a=2 give "{ a = 2; b = 1; }", and an
        // empty map gives "{ }".
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            s += u' ' + it.key() + QStringLiteral(" = ") + describe(it.value()) + u';';
        return s + QStringLiteral(" }");
    }
    default: return value.toString();
    }
}

void WzSetDebugFlagLAndCAndLevel(int l, int c, int level) {
    // Sets this logger first, then the plain logger of Wz_Log.h; each writes its own change line,
    // and each stores nothing while the loggers are absent.
    WzNSLog::Wz_SetDebugFlag(l, level);
    Wz_SetDebugFlag(c, level);
}
