#pragma once
// The X server's view of the client's windows (xwininfo), and pointer and
// key input through xdotool, for tests that drive the real client program.
#include <QElapsedTimer>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>

#include <optional>

namespace wztest {

// Every mapped window "WxH+X+Y" whose line matches `name` (a pattern).
inline QList<QRect> xWindows(const QString &name)
{
    QProcess xwininfo;
    xwininfo.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
    QList<QRect> out;
    if (!xwininfo.waitForFinished(5000))
        return out;
    const QRegularExpression line(name + QStringLiteral(".*?(\\d+)x(\\d+)\\+(-?\\d+)\\+(-?\\d+)"));
    const QString text = QString::fromUtf8(xwininfo.readAllStandardOutput());
    for (const QString &l : text.split('\n')) {
        const QRegularExpressionMatch m = line.match(l);
        if (m.hasMatch())
            out << QRect(m.captured(3).toInt(), m.captured(4).toInt(), m.captured(1).toInt(), m.captured(2).toInt());
    }
    return out;
}

// The client's top-level window as the X server sees it.
inline std::optional<QRect> clientWindow()
{
    const QList<QRect> all = xWindows(QStringLiteral("\"WZP2PForMac-v[^\"]*\":"));
    if (all.isEmpty())
        return std::nullopt;
    return all.front();
}

// Waits for a window of `size` whose line matches `name`; its frame.
inline bool waitForWindow(const QString &name, const QSize &size, QRect *where, int capMs = 20000)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < capMs) {
        for (const QRect &r : xWindows(name)) {
            if (r.size() == size) {
                *where = r;
                return true;
            }
        }
        QTest::qWait(100);
    }
    return false;
}

inline bool waitForWindowSize(const QSize &size, QRect *where, int capMs = 20000)
{
    return waitForWindow(QStringLiteral("\"WZP2PForMac-v[^\"]*\":"), size, where, capMs);
}

// Runs xdotool with the arguments; true when it succeeded.
inline bool xdotool(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A left click at a point of the screen.
inline bool clickAt(const QPoint &p)
{
    return xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(p.x()),
                    QString::number(p.y()), QStringLiteral("click"), QStringLiteral("1")});
}

}  // namespace wztest
