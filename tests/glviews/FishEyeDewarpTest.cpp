// The fish-eye view's dewarping modes on a real display, judged by where the
// marked points of a known lens picture land: for each mode and each
// screen's presets, what the presets mean (tilt, offset, distance, turn,
// the picture turned over) says which side, strip or quarter a mark must
// show in, in which order, and which way and how far it moves; drags and
// zoom steps move the marks accordingly. Also the moves toward targets over
// several redraws and the cruise.
#include <gtest/gtest.h>

#include <QTest>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "glviews/WzGLMonitord.h"
#include "tests/glviews/GlTestPictures.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kW = 320, kH = 240;

// The lens picture: an equidistant 180-degree fish-eye circle, grey, off the
// picture's centre, with coloured dots. A direction `offAxis` degrees from
// the optical axis lands offAxis / 90 of the radius from the centre, at
// `azimuth` degrees counterclockwise from the picture's right.
constexpr int kPicW = 320, kPicH = 256;
constexpr double kCx = 150, kCy = 124, kR = 116, kDot = 8;

enum Mark : size_t { Red, Green, Blue, Yellow, Magenta, Cyan, kMarkCount };
struct MarkDef {
    const char *name;
    QColor colour;
    double azimuth, offAxis;
};
// Red and green share an azimuth, red nearer the axis. The others ring the
// lens at green's distance, 56.15 degrees off the axis: 33.85 degrees below
// the horizon for a lens on the ceiling, the cylinder's screen-0 tilt. Seen
// from the ceiling, clockwise from the picture's top, red and green lie at
// 30 degrees, blue 90, yellow 150, magenta 210, cyan 330; none at 270,
// where the whole-turn strip has its seam.
const MarkDef kMarks[kMarkCount] = {
    {"red", QColor(225, 40, 40), 60, 40},        {"green", QColor(40, 200, 40), 60, 56.15},
    {"blue", QColor(40, 70, 235), 0, 56.15},     {"yellow", QColor(230, 220, 40), 300, 56.15},
    {"magenta", QColor(220, 40, 220), 240, 56.15}, {"cyan", QColor(40, 210, 220), 120, 56.15},
};
constexpr Mark kRing[] = {Green, Blue, Yellow, Magenta, Cyan};

QColor lensColour(int x, int y)
{
    const double dx = x + 0.5 - kCx, dy = y + 0.5 - kCy;
    if (std::hypot(dx, dy) > kR)
        return QColor(16, 16, 16);
    for (const MarkDef &m : kMarks) {
        const double rho = kR * m.offAxis / 90, a = m.azimuth * kPi / 180;
        if (std::hypot(dx - rho * std::cos(a), dy + rho * std::sin(a)) <= kDot)
            return m.colour;
    }
    return QColor(120, 120, 120);
}

const std::vector<uint8_t> &lensPicture()
{
    static const std::vector<uint8_t> p = gltest::yuvPicture(kPicW, kPicH, lensColour);
    return p;
}

struct Blob {
    double x = std::numeric_limits<double>::quiet_NaN(), y = x;  // centroid, top-left origin
    int area = 0;
};
using Found = std::array<std::vector<Blob>, kMarkCount>;

// The mark whose colour a shown pixel has, or kMarkCount: the marks are the
// only saturated colours, told apart by hue.
Mark markAt(const QColor &c)
{
    if (c.hsvSaturationF() < 0.45f || c.valueF() < 0.3f)
        return kMarkCount;
    Mark best = kMarkCount;
    int bestDistance = 28;
    for (size_t k = 0; k < kMarkCount; ++k) {
        const int d = std::abs(c.hsvHue() - kMarks[k].colour.hsvHue()), around = std::min(d, 360 - d);
        if (around < bestDistance)
            best = Mark(k), bestDistance = around;
    }
    return best;
}

// The blobs of each mark's colour within `cell` (top-left origin), the
// largest first; slivers where a mark just crosses a cell's edge are left
// out.
Found findMarks(const QImage &image, const QRect &cell = QRect(0, 0, kW, kH))
{
    const int w = cell.width(), h = cell.height();
    std::vector<Mark> kind(size_t(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            kind[size_t(y * w + x)] = markAt(image.pixelColor(cell.x() + x, cell.y() + y));
    std::vector<bool> seen(kind.size());
    Found found;
    for (int start = 0; start < w * h; ++start) {
        if (seen[size_t(start)] || kind[size_t(start)] == kMarkCount)
            continue;
        const Mark k = kind[size_t(start)];
        std::vector<int> todo{start};
        seen[size_t(start)] = true;
        double sx = 0, sy = 0;
        int n = 0;
        while (!todo.empty()) {
            const int at = todo.back();
            todo.pop_back();
            const int x = at % w, y = at / w;
            sx += x, sy += y, ++n;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy, next = ny * w + nx;
                    if (nx >= 0 && ny >= 0 && nx < w && ny < h && !seen[size_t(next)] && kind[size_t(next)] == k) {
                        seen[size_t(next)] = true;
                        todo.push_back(next);
                    }
                }
        }
        if (n >= 40)
            found[k].push_back({cell.x() + sx / n + 0.5, cell.y() + sy / n + 0.5, n});
    }
    for (auto &blobs : found)
        std::sort(blobs.begin(), blobs.end(), [](const Blob &a, const Blob &b) { return a.area > b.area; });
    return found;
}

// The one blob of a mark (a failure, and no position, when there is none or
// more than one).
Blob only(const Found &f, Mark k)
{
    if (f[k].size() != 1) {
        ADD_FAILURE() << kMarks[k].name << " shows " << f[k].size() << " times";
        return {};
    }
    return f[k][0];
}

bool shows(const Found &f, Mark k) { return !f[k].empty(); }

// The share of `area`'s pixels that are black: nothing drawn there.
double blackShare(const QImage &image, const QRect &area)
{
    int black = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            black += image.pixelColor(x, y).value() < 24;
    return double(black) / (area.width() * area.height());
}

// The cells of the split screens (top-left origin): the cylinder's two
// strips and the four quarters in reading order.
const QRect kTopStrip(0, 0, kW, kH / 2), kBottomStrip(0, kH / 2, kW, kH / 2);
QRect quarter(int i) { return QRect(i % 2 * kW / 2, i / 2 * kH / 2, kW / 2, kH / 2); }

class FishEyeDewarp : public testing::Test {
protected:
    void SetUp() override
    {
        view.resize(kW, kH);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.SetCircle(float(kCx), float(kCy), float(kR));
        ASSERT_EQ(view.setYuvFrame(lensPicture().data(), lensPicture().size(), kPicW, kPicH), 0);
    }

    // The picture drawn once the view stands still.
    QImage settled()
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return view.isSettled(); }, 20000));
        const int before = view.drawnPictures();
        EXPECT_TRUE(QTest::qWaitFor([&] { return view.drawnPictures() > before; }, 20000));
        return view.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    }

    QImage show(int mode, int screen)
    {
        EXPECT_TRUE(view.setFishShowMode(mode, screen));
        return settled();
    }

    void gestures(int code, int count)
    {
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(view.setFishGesture(code, 0));
    }

    WzGLMonitord view;
};

double ringRow(const Found &f)
{
    double sum = 0;
    int n = 0;
    for (const Mark k : kRing)
        if (shows(f, k))
            sum += only(f, k).y, ++n;
    return n ? sum / n : std::numeric_limits<double>::quiet_NaN();
}

}  // namespace

// The ceiling lens's panorama. Upright, the rim (the horizon) is at the top
// and, left to right, the marks come in their clockwise order as seen from
// the ceiling; the strip faces the turn angleY_Four[0] = 90 at its middle.
TEST_F(FishEyeDewarp, CylinderShowsEachScreensTiltOffsetAndDistance)
{
    // Screen 0: tilt -33.85, offsetY -0.25, distance 0.395.
    QImage p = show(1, 0);
    Found f = findMarks(p);
    const Blob red0 = only(f, Red), green0 = only(f, Green), blue0 = only(f, Blue);
    EXPECT_LT(only(f, Cyan).x, green0.x);
    EXPECT_LT(green0.x, blue0.x);
    EXPECT_LT(blue0.x, only(f, Yellow).x);
    EXPECT_LT(only(f, Yellow).x, only(f, Magenta).x);
    EXPECT_NEAR(blue0.x, kW / 2.0, 3);
    EXPECT_NEAR(red0.x, green0.x, 3);
    EXPECT_GT(red0.y, green0.y + 20) << "upright: nearer the axis is lower";
    // Above the horizon the ceiling lens sees nothing. The ring lies at the
    // tilt's elevation, which the offset lowers from the middle row.
    const double drop = ringRow(f) - kH / 2.0;
    EXPECT_GT(blackShare(p, QRect(0, 0, kW, 8)), 0.95);
    EXPECT_LT(blackShare(p, QRect(0, 40, kW, kH - 40)), 0.01);
    const double down0 = red0.y - green0.y, across0 = blue0.x - green0.x, halfTurn0 = only(f, Magenta).x - green0.x;

    // Drags raise offsetY by 0.01 each: at 0 the ring is on the middle row.
    gestures(0, 25);
    f = findMarks(settled());
    EXPECT_NEAR(ringRow(f), kH / 2.0, 2.5) << "the tilt is not the middle row's elevation";
    // An offset in y before the vertex stage's scale of 1.2: -0.25 lowered
    // the picture by 0.3 half heights.
    EXPECT_NEAR(drop, 0.3 * kH / 2, 3);

    // Zooming out (a larger distance) shows more, smaller, about the middle:
    // at 0.495 more than a turn fits, and one turn shows, not repeated.
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(view.setFishZoomOut());
    p = settled();
    f = findMarks(p);
    EXPECT_GT(blackShare(p, QRect(0, 0, 20, kH)), 0.95);
    EXPECT_GT(blackShare(p, QRect(kW - 20, 0, 20, kH)), 0.95);
    EXPECT_LT(only(f, Red).y - only(f, Green).y, 0.88 * down0);
    EXPECT_LT(only(f, Blue).x - only(f, Green).x, 0.88 * across0);
    EXPECT_NEAR(ringRow(f), kH / 2.0, 2.5);

    // Screen 2 keeps the tilt; distance -0.36, offsetY -0.18: nearer than
    // screen 0, and turned over for a lens looking up, whose picture runs
    // the other way round. Its middle still faces the turn 90, between cyan
    // and magenta, and blue falls in the seam, which this strip leaves out.
    p = show(1, 2);
    f = findMarks(p);
    const Blob red2 = only(f, Red), green2 = only(f, Green);
    EXPECT_GT(green2.y, red2.y + 20) << "turned over: nearer the axis is higher";
    EXPECT_LT(green2.x, only(f, Cyan).x);
    EXPECT_LT(only(f, Cyan).x, only(f, Magenta).x);
    EXPECT_LT(only(f, Magenta).x, only(f, Yellow).x);
    EXPECT_NEAR((only(f, Cyan).x + only(f, Magenta).x) / 2, kW / 2.0, 3);
    EXPECT_FALSE(shows(f, Blue));
    // Green to magenta is half a turn on both screens.
    EXPECT_GT(only(f, Magenta).x - green2.x, 1.05 * halfTurn0);
    EXPECT_NEAR(ringRow(f) - kH / 2.0, 1.2 * 0.18 * kH / 2, 3) << "the offset lowers the picture";

    // Screen 1: tilt 0, offsetY 0.96, distance 0.3305: two strips of half a
    // turn each, facing 90 and 270, nearer than screen 0. The offset raises
    // the horizon above the strips, which show only the lens.
    p = show(1, 1);
    const Found top = findMarks(p, kTopStrip), bottom = findMarks(p, kBottomStrip);
    for (const Mark k : {Red, Green, Blue, Yellow})
        EXPECT_FALSE(shows(bottom, k)) << kMarks[k].name;
    for (const Mark k : {Magenta, Cyan})
        EXPECT_FALSE(shows(top, k)) << kMarks[k].name;
    EXPECT_LT(only(top, Green).x, only(top, Blue).x);
    EXPECT_LT(only(top, Blue).x, only(top, Yellow).x);
    EXPECT_NEAR(only(top, Blue).x, kW / 2.0, 3);
    EXPECT_LT(only(bottom, Magenta).x, only(bottom, Cyan).x);
    EXPECT_NEAR((only(bottom, Magenta).x + only(bottom, Cyan).x) / 2, kW / 2.0, 3);
    // Shares of the strip: half the turn across and a nearer distance.
    EXPECT_GT((only(top, Red).y - only(top, Green).y) / (kH / 2.0), 1.1 * down0 / kH);
    EXPECT_GT(only(top, Blue).x - only(top, Green).x, 2.15 * across0);
    EXPECT_LT(blackShare(p, QRect(0, 0, kW, kH)), 0.01);
}

// The lens's hemisphere seen from its axis: the whole circle, the circle
// tilted, or four views from near its centre.
TEST_F(FishEyeDewarp, CircleShowsTheWholeLensTiltedOrInFourTurnedViews)
{
    // Screen 1: the whole lens as it is, centred: each mark lies in its
    // azimuth's direction from the middle, the ring at one distance.
    const QImage whole = show(0, 1);
    Found f = findMarks(whole);
    auto direction = [](const Blob &b) { return std::atan2(kH / 2.0 - b.y, b.x - kW / 2.0) * 180 / kPi; };
    auto distance = [](const Blob &b) { return std::hypot(b.x - kW / 2.0, b.y - kH / 2.0); };
    auto turned = [](double from, double to) { return std::remainder(to - from, 360.0); };
    std::array<double, kMarkCount> before{};
    for (size_t k = 0; k < kMarkCount; ++k) {
        before[k] = direction(only(f, Mark(k)));
        EXPECT_NEAR(turned(kMarks[k].azimuth, before[k]), 0, 4) << kMarks[k].name;
    }
    const double ring = distance(only(f, Green));
    for (const Mark k : kRing)
        EXPECT_NEAR(distance(only(f, k)), ring, 0.04 * ring) << kMarks[k].name;
    EXPECT_LT(distance(only(f, Red)), 0.85 * ring);
    EXPECT_LT(blackShare(whole, QRect(kW / 2 - 60, kH / 2 - 60, 120, 120)), 0.01);

    // Drags turn the view about the lens's axis: 20 of 0.6 degrees each.
    gestures(2, 20);
    f = findMarks(settled());
    const double turn = turned(before[Green], direction(only(f, Green)));
    EXPECT_NEAR(std::abs(turn), 12, 2);
    for (const Mark k : kRing) {
        EXPECT_NEAR(turned(before[k], direction(only(f, k))), turn, 1.5) << kMarks[k].name;
        EXPECT_NEAR(distance(only(f, k)), ring, 0.04 * ring) << kMarks[k].name;
    }

    // Screen 0: tilted by -55 toward the lens's lower half, which comes
    // nearer and shows larger; the sides stay.
    f = findMarks(show(0, 0));
    EXPECT_GT(only(f, Magenta).area, 3 * only(f, Cyan).area);
    EXPECT_GT(only(f, Yellow).area, 3 * only(f, Green).area);
    EXPECT_LT(only(f, Cyan).x, only(f, Green).x);
    EXPECT_LT(only(f, Magenta).x, only(f, Yellow).x);
    EXPECT_LT(only(f, Cyan).y, only(f, Magenta).y);
    EXPECT_LT(only(f, Green).y, only(f, Yellow).y);

    // Screen 4: four views from near the centre (distance 3.15), each tilted
    // -36 toward the rim and turned a quarter further (0, 90, 180, 270):
    // quarter i faces 90 i degrees clockwise from the lens picture's top,
    // with the rim above and the marks in clockwise order left to right.
    const QImage four = show(0, 4);
    std::array<Found, 4> q;
    for (int i = 0; i < 4; ++i)
        q[size_t(i)] = findMarks(four, quarter(i));
    auto middle = [](int i) { return quarter(i).center().x() + 0.5; };
    // Facing 0: cyan (330) and green (30) either side.
    EXPECT_NEAR((only(q[0], Cyan).x + only(q[0], Green).x) / 2, middle(0), 4);
    EXPECT_GT(only(q[0], Red).y, only(q[0], Green).y + 5) << "the rim is up";
    // Facing 90: blue in the middle, green (30) left, yellow (150) right.
    EXPECT_NEAR(only(q[1], Blue).x, middle(1), 3);
    EXPECT_LT(only(q[1], Green).x, only(q[1], Blue).x);
    EXPECT_LT(only(q[1], Blue).x, only(q[1], Yellow).x);
    // Facing 180: yellow (150) and magenta (210) either side.
    EXPECT_NEAR((only(q[2], Yellow).x + only(q[2], Magenta).x) / 2, middle(2), 4);
    EXPECT_LT(only(q[2], Yellow).x, only(q[2], Magenta).x);
    // Facing 270: magenta (210) and cyan (330) either side.
    EXPECT_NEAR((only(q[3], Magenta).x + only(q[3], Cyan).x) / 2, middle(3), 4);
    EXPECT_LT(only(q[3], Magenta).x, only(q[3], Cyan).x);

    // Turning the first view a quarter on (150 drags of 0.6 degrees) makes
    // it the second.
    for (int i = 0; i < 150; ++i)
        ASSERT_TRUE(view.setFishGesture(3, 0));
    const Found turnedFirst = findMarks(settled(), quarter(0));
    for (size_t k = 0; k < kMarkCount; ++k) {
        ASSERT_EQ(turnedFirst[k].size(), q[1][k].size()) << kMarks[k].name;
        for (size_t j = 0; j < q[1][k].size(); ++j) {
            EXPECT_NEAR(turnedFirst[k][j].x + kW / 2, q[1][k][j].x, 1.5) << kMarks[k].name;
            EXPECT_NEAR(turnedFirst[k][j].y, q[1][k][j].y, 1.5) << kMarks[k].name;
        }
    }
}

// The wall lens's hemisphere opened out: the split wall's 1.26 shows it
// whole, the 2.9 of screen 0 its middle from nearer.
TEST_F(FishEyeDewarp, WallShowsTheOpenedLensWholeOrItsMiddleNearer)
{
    QImage p = show(2, 1);
    Found f = findMarks(p);
    EXPECT_LT(blackShare(p, QRect(0, 0, kW, kH)), 0.01) << "the opened wall fills the view";
    // Facing the axis: marks keep their sides and heights, mirrored pairs
    // either side of the middle, blue on the horizon.
    EXPECT_NEAR((only(f, Cyan).x + only(f, Green).x) / 2, kW / 2.0, 4);
    EXPECT_NEAR((only(f, Magenta).x + only(f, Yellow).x) / 2, kW / 2.0, 4);
    EXPECT_LT(only(f, Cyan).x, kW / 2.0);
    EXPECT_LT(only(f, Green).y, kH / 2.0);
    EXPECT_GT(only(f, Yellow).y, kH / 2.0);
    EXPECT_NEAR(only(f, Blue).y, kH / 2.0, 3);
    EXPECT_GT(only(f, Blue).x, only(f, Green).x);
    const Blob red1 = only(f, Red);
    auto distance = [](const Blob &b) { return std::hypot(b.x - kW / 2.0, b.y - kH / 2.0); };

    f = findMarks(show(2, 0));
    for (const Mark k : kRing)
        EXPECT_FALSE(shows(f, k)) << kMarks[k].name << " is too far out to show";
    const Blob red0 = only(f, Red);
    EXPECT_GT(red0.x, kW / 2.0);
    EXPECT_LT(red0.y, kH / 2.0);
    EXPECT_GT(distance(red0), 1.4 * distance(red1));
}

// The hemisphere unfolding into a band seen from inside: screen 1 faces the
// lens's upper half, screen 0 (tilt 60 against -115) the lower half, turned
// over by its negative distance.
TEST_F(FishEyeDewarp, BowlToCylinderScreensFaceOppositeHalvesOneTurnedOver)
{
    Found f = findMarks(show(3, 1));
    for (const Mark k : {Magenta, Yellow})
        EXPECT_FALSE(shows(f, k)) << kMarks[k].name;
    EXPECT_LT(only(f, Cyan).x, only(f, Green).x);
    EXPECT_GT(only(f, Red).y, only(f, Green).y);

    f = findMarks(show(3, 0));
    for (const Mark k : {Cyan, Green, Red})
        EXPECT_FALSE(shows(f, k)) << kMarks[k].name;
    EXPECT_LT(only(f, Yellow).x, only(f, Magenta).x) << "turned over, the lower marks swap sides";
}

// The wall lens's 180 degrees as a panorama: the tilt counts from the
// horizon and offsetY lifts the view.
TEST_F(FishEyeDewarp, NewWallShowsTiltLiftAndFourViewsAcrossTheLens)
{
    // Screen 1: level, facing the axis: blue (on the horizon) on the middle
    // row, mirrored pairs either side of the middle column.
    QImage p = show(4, 1);
    Found f = findMarks(p);
    EXPECT_NEAR(only(f, Blue).y, kH / 2.0, 3);
    EXPECT_NEAR((only(f, Cyan).x + only(f, Green).x) / 2, kW / 2.0, 4);
    EXPECT_NEAR((only(f, Magenta).x + only(f, Yellow).x) / 2, kW / 2.0, 4);
    EXPECT_LT(only(f, Cyan).x, kW / 2.0);
    EXPECT_LT(only(f, Cyan).y, only(f, Magenta).y);
    const Found level = f;

    // Drags pan it sideways, every mark alike.
    gestures(2, 20);
    f = findMarks(settled());
    const double pan = only(f, Blue).x - only(level, Blue).x;
    EXPECT_GT(std::abs(pan), 10);
    for (const Mark k : kRing) {
        EXPECT_NEAR(only(f, k).x - only(level, k).x, pan, 1.5) << kMarks[k].name;
        EXPECT_NEAR(only(f, k).y, only(level, k).y, 1.5) << kMarks[k].name;
    }

    // Screen 0: tilted down 55 degrees and lifted by 0.45: every mark
    // higher by one amount (the upper ones leave the view), and nothing
    // below the lens's lowest point.
    p = show(4, 0);
    f = findMarks(p);
    const double rise = only(level, Blue).y - only(f, Blue).y;
    EXPECT_GT(rise, 20);
    for (const Mark k : {Red, Yellow, Magenta})
        EXPECT_NEAR(only(level, k).y - only(f, k).y, rise, 2) << kMarks[k].name;
    EXPECT_GT(blackShare(p, QRect(0, kH - 10, kW, 10)), 0.95);

    // Screen 4 (after screen 1, whose offset it keeps): four 45-degree
    // views across the 180 degrees in reading order, looking 36 degrees
    // down: magenta (37 degrees left of the axis) shows only in the second,
    // yellow (37 right) only in the third, at mirrored places; what lies
    // higher does not show.
    show(4, 1);
    p = show(4, 4);
    for (int i = 0; i < 4; ++i) {
        f = findMarks(p, quarter(i));
        EXPECT_EQ(shows(f, Magenta), i == 1) << "quarter " << i;
        EXPECT_EQ(shows(f, Yellow), i == 2) << "quarter " << i;
        for (const Mark k : {Cyan, Green, Red, Blue})
            EXPECT_FALSE(shows(f, k)) << kMarks[k].name << " in quarter " << i;
    }
    const double magentaIn = only(findMarks(p, quarter(1)), Magenta).x - quarter(1).x(),
                 yellowIn = only(findMarks(p, quarter(2)), Yellow).x - quarter(2).x();
    EXPECT_NEAR(magentaIn + yellowIn, kW / 2.0, 4);
}

TEST_F(FishEyeDewarp, TargetsAreReachedOverSeveralRedrawsAndTheCruiseTurns)
{
    // Follows a value on each redraw until the view settles.
    auto follow = [this](const std::function<float(const WzFishEyeState &)> &value) {
        std::vector<float> seen;
        int drawn = view.drawnPictures();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                if (view.drawnPictures() > drawn) {
                    drawn = view.drawnPictures();
                    seen.push_back(value(view.state()));
                }
                return view.isSettled();
            },
            20000));
        return seen;
    };
    auto risesThrough = [](const std::vector<float> &seen, float from, float to) {
        int between = 0;
        for (size_t i = 0; i < seen.size(); ++i) {
            EXPECT_TRUE(i == 0 || seen[i] >= seen[i - 1]) << "step " << i;
            between += seen[i] > from && seen[i] < to;
        }
        EXPECT_GE(between, 3) << "too few steps on the way";
        EXPECT_FLOAT_EQ(seen.empty() ? 0 : seen.back(), to);
    };

    // A double click in the circle eases toward the chosen area: area 2
    // faces 112.5 degrees counterclockwise from the lens picture's top,
    // where only magenta lies near, left of the middle and enlarged.
    const Blob whole = only(findMarks(show(0, 1)), Magenta);
    ASSERT_TRUE(view.setFishDoubleClicked(1, 2));
    risesThrough(follow([](const WzFishEyeState &s) { return s.lager; }), 1.0f, 8.3f);
    EXPECT_FLOAT_EQ(view.state().angleX, -48.5f);
    EXPECT_EQ(view.state().bMoveThePoint, 1) << "the view never clears it";
    const QImage area = settled();
    const Found zoomed = findMarks(area);
    EXPECT_LT(blackShare(area, QRect(0, 0, kW, kH)), 0.01) << "part of the lens fills the view";
    for (const Mark k : {Red, Green, Blue, Yellow, Cyan})
        EXPECT_FALSE(shows(zoomed, k)) << kMarks[k].name;
    EXPECT_LT(only(zoomed, Magenta).x, kW / 2.0);
    EXPECT_GT(only(zoomed, Magenta).area, 4 * whole.area);

    // The wall unfolds when it is chosen.
    ASSERT_TRUE(view.setFishShowMode(2, 0));
    risesThrough(follow([](const WzFishEyeState &s) { return s.percent; }), 0.0f, 1.0f);

    // The cruise turns the circle until it is stopped.
    ASSERT_TRUE(view.setFishShowMode(0, 1));
    const float turn = view.state().angleZ;
    view.setFishCruise(1, 5);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.state().angleZ > turn + 5; }, 20000));
    view.setFishCruise(0, 5);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.isSettled(); }, 20000));
}
