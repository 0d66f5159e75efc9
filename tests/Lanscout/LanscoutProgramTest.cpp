// The real Lanscout program on the test's display, driven with xdotool
// against simulated LAN devices in the network namespace: the table lists
// the devices once each and sorts them, a refused device is refused, a
// change of address, name and port walks the four steps and reaches a
// device without DNS servers, which answers from its new address; Cancel
// sends nothing.
#include "Lanscout/PWTextFiled.h"
#include "Lanscout/LanscoutStyle.h"
#include "Lanscout/StepThreeViewController.h"
#include "Lanscout/StepTwoViewController.h"
#include "Lanscout/rootViewController.h"
#include "uikit/Geometry.h"
#include "tests/support/TestSupport.h"
#include "tools/camsim/LanDevice.h"

#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>

using namespace lanscout::ui;

namespace {

const QSizeF kWindow(1000, 623);

camsim::LanDevice::Info device(const std::string &uid, const std::string &ip, const std::string &from)
{
    camsim::LanDevice::Info i;
    i.uid = uid;
    i.deviceId = "D" + uid;
    i.ip = ip;
    i.bindIp = from;
    i.name = "cam";
    i.dhcp = 0;  // a fixed address, so the form's address rows are open
    i.password = "mirel";  // the factory login the form starts with
    return i;
}

camsim::LanDevice::Info withoutDns(camsim::LanDevice::Info i)
{
    i.hasDns = false;
    i.fdns.clear();
    i.sdns.clear();
    return i;
}

// The program, its output collected as it runs.
class Program {
public:
    Program()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString h = QString::fromStdString(home_.str());
        env.insert("HOME", h);
        env.insert("XDG_CONFIG_HOME", h + "/config");
        env.insert("XDG_DATA_HOME", h + "/data");
        env.insert("QT_QPA_PLATFORM", "xcb");
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(QStringLiteral(LANSCOUT_PROGRAM), {});
    }
    ~Program()
    {
        if (::testing::Test::HasFailure())
            std::fprintf(stderr, "---- Lanscout's output ----\n%s\n", qPrintable(output()));
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    QProcess &process() { return process_; }
    // Waits until the output holds `text`.
    bool waitForOutput(const QString &text, int ms = 20000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!output().contains(text)) {
            if (std::chrono::steady_clock::now() > end || process_.state() == QProcess::NotRunning)
                return false;
            QTest::qWait(50);
        }
        return true;
    }
    // Whether the program has ended (by now or within 10 s).
    bool ended()
    {
        return process_.state() == QProcess::NotRunning || process_.waitForFinished(10000);
    }
    QString output()
    {
        out_ += QString::fromUtf8(process_.readAll());
        return out_;
    }

private:
    wztest::TempDir home_;
    QProcess process_;
    QString out_;
};

std::string sh(const std::string &command)
{
    std::string out;
    wztest::run(command, &out);
    return out;
}

// A window of the program as the X server places it. Other tests may show
// windows on the same display at the same time: the program's own are found
// by its process, and raised and focused before each use.
struct XWindow {
    std::string id;
    QRect geometry;
    bool isMain() const { return geometry.size() == QSize(1000, 623); }
    void raiseAndFocus() const
    {
        sh("xdotool windowraise " + id + " windowfocus --sync " + id + " 2>/dev/null");
    }
};

QList<XWindow> windowsOf(qint64 pid)
{
    QList<XWindow> found;
    const QString ids =
        QString::fromStdString(sh("xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null"));
    for (const QString &id : ids.split('\n', Qt::SkipEmptyParts)) {
        const QString g = QString::fromStdString(sh("xdotool getwindowgeometry " + id.toStdString()));
        static const QRegularExpression re("Position: (-?\\d+),(-?\\d+).*Geometry: (\\d+)x(\\d+)",
                                           QRegularExpression::DotMatchesEverythingOption);
        const auto m = re.match(g);
        if (m.hasMatch())
            found.append({id.toStdString(), QRect(m.captured(1).toInt(), m.captured(2).toInt(),
                                                  m.captured(3).toInt(), m.captured(4).toInt())});
    }
    return found;
}

bool waitForWindow(qint64 pid, bool main, XWindow *where, int ms = 20000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        for (const XWindow &w : windowsOf(pid)) {
            if (w.isMain() == main) {
                *where = w;
                return true;
            }
        }
        QTest::qWait(100);
    }
    return false;
}

// Waits for an alert of the program and closes it with its default button.
bool confirmAlert(qint64 pid)
{
    XWindow alert;
    if (!waitForWindow(pid, false, &alert))
        return false;
    alert.raiseAndFocus();
    sh("xdotool key Return");
    return QTest::qWaitFor(
        [&] {
            const auto now = windowsOf(pid);
            return std::none_of(now.begin(), now.end(), [&](const XWindow &w) { return w.id == alert.id; });
        },
        20000);
}

// The centre, in the window, of frames nested in bottom-left points: each
// frame lies in the one before it, the first in the window's content.
QPoint centreOf(const std::vector<QRectF> &chain)
{
    QPointF origin;
    qreal parentHeight = kWindow.height();
    for (const QRectF &f : chain) {
        origin += wz::geo::toQt(f, parentHeight).topLeft();
        parentHeight = f.height();
    }
    return (origin + QPointF(chain.back().width() / 2, chain.back().height() / 2)).toPoint();
}

// The program takes clicks and keys in the order they are sent, so a step
// needs no pause before the next one; what a step brings (a page, a row, an
// alert) is awaited by the test.
class Screen {
public:
    Screen() = default;
    explicit Screen(XWindow window) : window_(std::move(window)) {}
    void click(QPoint p) const
    {
        window_.raiseAndFocus();
        sh("xdotool mousemove --sync " + std::to_string(window_.geometry.x() + p.x()) + " " +
           std::to_string(window_.geometry.y() + p.y()) + " click 1");
    }
    // Replaces a field's text as the user does: click, select all, type.
    void retype(QPoint p, const std::string &text) const
    {
        click(p);
        window_.raiseAndFocus();
        sh("xdotool key ctrl+a");
        sh("xdotool type --delay 60 '" + text + "'");
    }
    QImage shot() const
    {
        window_.raiseAndFocus();
        return QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(window_.geometry);
    }
    // Whether the window's picture passes `probe` within a few seconds: a
    // window of another test may lie over it for a moment.
    bool shows(const std::function<bool(const QImage &)> &probe) const
    {
        for (int i = 0; i < 25; ++i) {
            if (probe(shot()))
                return true;
            QTest::qWait(200);
        }
        return false;
    }

private:
    XWindow window_;
};

int countNear(const QImage &img, const QRect &area, QColor c, int tolerance)
{
    int n = 0;
    const QRect r = area.intersected(img.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = img.pixel(x, y);
            n += std::abs(qRed(p) - c.red()) <= tolerance && std::abs(qGreen(p) - c.green()) <= tolerance &&
                 std::abs(qBlue(p) - c.blue()) <= tolerance;
        }
    return n;
}

struct Points {
    QPoint next, back, cancel, sort;
    QPoint row(int i) const { return QPoint(tableCentreX, tableTop + 25 + 35 * i + 17); }
    int tableCentreX = 0, tableTop = 0;
    QPoint ipLast, name, port;
    QRect centerBtn;
};

Points points()
{
    Points p;
    const auto root = rootViewController::layoutFor(kWindow);
    p.next = centreOf({root.nextStepBtn});
    p.back = centreOf({root.lastStepBtn});
    p.cancel = centreOf({root.cancelBtn});
    const auto two = StepTwoViewController::layoutFor(root.step.size());
    p.sort = centreOf({root.step, two.mainView, two.sortBtn});
    const QRectF table = two.tableViewScrollView.translated(two.mainView.topLeft());
    const QPoint tableCentre = centreOf({root.step, table});
    p.tableCentreX = tableCentre.x();
    p.tableTop = tableCentre.y() - int(table.height() / 2);
    const auto three = StepThreeViewController::layoutFor(root.step.size());
    const qreal titleHeight = QFontMetricsF(systemFont(14)).height() + 5;
    const auto entry = [&](const QRectF &field, int segments, int segment) {
        const QRectF row = PWTextFiled::entryFrame(field.size(), titleHeight);
        return centreOf({root.step, three.topMainView, three.textTopBGV, field, row,
                         NetInfoTFView::segmentFrames(row.size(), segments)[segment]});
    };
    p.ipLast = entry(three.top[0], 4, 3);
    p.port = entry(three.top[3], 1, 0);
    p.name = entry(three.top[4], 1, 0);
    const auto four = StepFourViewController::layoutFor(root.step.size());
    const QPoint c = centreOf({root.step, four.mainV, four.centerBtn});
    p.centerBtn = QRect(c - QPoint(int(four.centerBtn.width() / 2), 20), QSize(int(four.centerBtn.width()), 40));
    return p;
}

class LanscoutProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(wztest::haveTool("xdotool"));
        for (camsim::LanDevice *d : {&gate, &yard, &refused})
            ASSERT_TRUE(d->start());
        ASSERT_TRUE(lanscout.process().waitForStarted(10000));
        pid = lanscout.process().processId();
        XWindow main;
        ASSERT_TRUE(waitForWindow(pid, true, &main));
        screen = Screen(main);
    }
    // Step two with the three devices listed and sorted by address.
    void listAndSort()
    {
        screen.click(at.next);
        ASSERT_TRUE(lanscout.waitForOutput("step 2"));
        ASSERT_TRUE(lanscout.waitForOutput("row 3:"));
        // Every search datagram is answered within 1.5 s: no device is
        // listed twice in that time.
        EXPECT_FALSE(lanscout.waitForOutput("row 4:", 1500)) << "a device listed twice";
        screen.click(at.sort);
        ASSERT_TRUE(lanscout.waitForOutput("sorted: WZPA-000002-BBBBB WZPA-000001-AAAAA WZNR-000003-CCCCC"));
    }

    // The gate camera has no DNS servers: its search reply names none.
    camsim::LanDevice gate{withoutDns(device("WZPA-000001-AAAAA", "10.77.0.2", "10.77.0.2"))};
    camsim::LanDevice yard{device("WZPA-000002-BBBBB", "10.77.0.1", "10.77.0.1")};
    camsim::LanDevice refused{device("WZNR-000003-CCCCC", "10.77.0.5", "10.77.0.1")};
    Program lanscout;
    qint64 pid = 0;
    Screen screen;
    const Points at = points();
};

}  // namespace

TEST_F(LanscoutProgram, WalksTheFourStepsAndTheDeviceTakesTheNewSettings)
{
    listAndSort();
    EXPECT_TRUE(screen.shows([&](const QImage &img) {
        return countNear(img, QRect(at.row(2) - QPoint(100, 10), QSize(200, 20)), rowColor(), 10) > 1000;
    }));

    // The refused family: an alert, and the wizard stays.
    screen.click(at.row(2));
    screen.click(at.next);
    ASSERT_TRUE(confirmAlert(pid));
    // A step change is printed as the alert closes; 300 ms shows it stays.
    EXPECT_FALSE(lanscout.waitForOutput("step 3", 300)) << "the wizard went on";
    EXPECT_EQ(windowsOf(pid).size(), 1);

    // The gate camera, without DNS: new address (10.77.0.2 → 10.77.0.1),
    // name and port.
    screen.click(at.row(1));
    screen.click(at.next);
    ASSERT_TRUE(lanscout.waitForOutput("step 3"));
    screen.retype(at.ipLast, "1");
    screen.retype(at.name, "Gate");
    screen.retype(at.port, "8081");
    screen.click(at.next);
    // The port warning: OK.
    ASSERT_TRUE(confirmAlert(pid));
    ASSERT_TRUE(lanscout.waitForOutput("step 4"));
    ASSERT_TRUE(lanscout.waitForOutput("result address 10.77.0.1"));
    const camsim::LanDevice::Info s = gate.state();
    EXPECT_EQ(s.ip, "10.77.0.1");
    EXPECT_EQ(s.name, "Gate");
    EXPECT_EQ(s.httpPort, 8081);
    EXPECT_EQ(s.fdns, "");
    EXPECT_EQ(s.sdns, "");
    // Step four's report of the network settings (code 0 or 1): a success.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return lanscout.output().contains(QRegularExpression("result [01] 1\\b")); }, 10000))
        << "the network settings were not reported a success";
    EXPECT_EQ(yard.setupCommandsApplied(), 0);
    EXPECT_EQ(refused.setupCommandsApplied(), 0);

    // The result alert, then the page: the address as a blue link, no bar.
    ASSERT_TRUE(confirmAlert(pid));
    EXPECT_TRUE(screen.shows([&](const QImage &img) {
        return countNear(img, at.centerBtn, QColor(60, 150, 255), 50) > 20 &&
               countNear(img, at.centerBtn, QColor(200, 200, 200), 6) == 0;
    }));

    screen.click(at.cancel);  // "Complete"
    ASSERT_TRUE(lanscout.ended());
    EXPECT_EQ(lanscout.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(lanscout.process().exitCode(), 0);
    EXPECT_FALSE(lanscout.output().contains("mirel"));  // no password in the logs
}

TEST_F(LanscoutProgram, CancelSendsNothing)
{
    listAndSort();
    screen.click(at.row(1));
    screen.click(at.next);
    ASSERT_TRUE(lanscout.waitForOutput("step 3"));
    screen.click(at.cancel);
    ASSERT_TRUE(lanscout.ended());
    EXPECT_EQ(lanscout.process().exitCode(), 0);
    // Anything sent before the end reaches the devices on loopback within
    // 500 ms.
    EXPECT_FALSE(QTest::qWaitFor(
        [&] {
            int n = 0;
            for (const camsim::LanDevice *d : {&gate, &yard, &refused})
                n += d->setupCommandsOn(12222) + d->setupCommandsOn(12109);
            return n > 0;
        },
        500))
        << "a cancelled wizard sent settings";
}
