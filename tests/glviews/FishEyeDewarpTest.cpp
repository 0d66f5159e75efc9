// The fish-eye view's dewarping modes on a real display: each mode and
// screen layout read back from the view against the CPU reference, before
// and after a drag and a zoom step; the moves toward targets over several
// redraws; the frame buffers and the teardown.
#include <gtest/gtest.h>

#include <QTest>

#include <cmath>
#include <functional>
#include <vector>

#include "glviews/WzGLMonitord.h"
#include "tests/glviews/FishEyeReference.h"
#include "tests/glviews/GlTestPictures.h"

namespace {

constexpr int kViewW = 320, kViewH = 240, kTolerance = 12;

// A smooth picture with a lens circle off its centre: ramps in both
// directions and a gentle ripple, so any misplaced texture point shows.
const fishref::Picture &lensPicture()
{
    static const fishref::Picture p{gltest::yuvPicture(256, 192,
                                                       [](int x, int y) {
                                                           const double ripple = std::sin(x / 8.0) * std::cos(y / 8.0);
                                                           return QColor(40 + x * 170 / 256, 40 + y * 170 / 192,
                                                                         int(128 + 60 * ripple));
                                                       }),
                                    256, 192};
    return p;
}

struct Shown {
    QImage image;
    fishref::Frame want;
};

// The view's next settled picture and what the reference makes of its state.
Shown shown(WzGLMonitord &view)
{
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.isSettled(); }, 20000));
    const int before = view.drawnPictures();
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.drawnPictures() > before; }, 20000));
    Shown s{view.grabFramebuffer().convertToFormat(QImage::Format_RGB32), {}};
    s.want = fishref::render(view.state(), lensPicture(), kViewW, kViewH);
    return s;
}

void expectMatches(const Shown &s, const std::string &what)
{
    const fishref::Comparison c = fishref::compare(s.image, s.want, kTolerance);
    ASSERT_GT(c.compared, 1000) << what;
    EXPECT_GT(c.lit, c.compared / 3) << what << ": the picture is mostly black";
    EXPECT_LE(c.mismatched, c.compared / 50)
        << what << ": " << c.mismatched << " of " << c.compared << " probes differ";
}

}  // namespace

TEST(FishEyeDewarp, EveryModeAndLayoutMatchesTheReferenceAndFollowsDragAndZoom)
{
    struct Case {
        int showMode, screen;
        const char *name;
        int drags, zooms;  // turn gestures and zoom-out steps; no zoom where the mode ignores it
    } cases[] = {
        {0, 1, "circle", 20, 20},           {0, 4, "circle, four views", 20, 20},
        {1, 0, "cylinder", 20, 20},         {1, 1, "cylinder, two strips", 20, 20},
        {2, 0, "wall", 150, 25},             {3, 1, "bowl to cylinder", 20, 0},
        {3, 0, "bowl to cylinder, other side", 20, 0}, {4, 1, "new wall", 20, 20},
        {4, 4, "new wall, four views", 20, 20},
    };
    const fishref::Picture &picture = lensPicture();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WzGLMonitord view;
        view.resize(kViewW, kViewH);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.SetCircle(120, 100, 86);
        ASSERT_TRUE(view.setFishShowMode(c.showMode, c.screen));
        ASSERT_EQ(view.setYuvFrame(picture.yuv.data(), picture.yuv.size(), picture.w, picture.h), 0);
        const Shown first = shown(view);
        expectMatches(first, std::string(c.name) + " as set");

        for (int i = 0; i < c.drags; ++i)
            ASSERT_TRUE(view.setFishGesture(2, 0));
        const Shown dragged = shown(view);
        expectMatches(dragged, std::string(c.name) + " dragged");
        EXPECT_GT(fishref::changedShare(first.image, dragged.image, 2 * kTolerance), 0.1) << "the drag moved nothing";

        if (c.zooms == 0) {
            EXPECT_FALSE(view.setFishZoomOut());
            continue;
        }
        for (int i = 0; i < c.zooms; ++i)
            ASSERT_TRUE(view.setFishZoomOut());
        const Shown zoomed = shown(view);
        expectMatches(zoomed, std::string(c.name) + " zoomed");
        EXPECT_GT(fishref::changedShare(dragged.image, zoomed.image, 2 * kTolerance), 0.1) << "the zoom moved nothing";
    }
}

TEST(FishEyeDewarp, EachScreenOfAModeShowsItsOwnPresets)
{
    // Every screen a mode has presets for, each in a view of its own.
    struct Mode {
        int showMode;
        std::vector<int> screens;
        const char *name;
    } modes[] = {
        {0, {0, 1, 4}, "circle"}, {1, {0, 1, 2}, "cylinder"}, {2, {0, 1}, "wall"}, {3, {0, 1}, "bowl to cylinder"},
        {4, {0, 1, 4}, "new wall"},
    };
    const fishref::Picture &picture = lensPicture();
    for (const Mode &m : modes) {
        std::vector<QImage> shots;
        for (const int screen : m.screens) {
            const std::string what = std::string(m.name) + ", screen " + std::to_string(screen);
            SCOPED_TRACE(what);
            WzGLMonitord view;
            view.resize(kViewW, kViewH);
            view.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
            view.SetCircle(120, 100, 86);
            ASSERT_TRUE(view.setFishShowMode(m.showMode, screen));
            ASSERT_EQ(view.setYuvFrame(picture.yuv.data(), picture.yuv.size(), picture.w, picture.h), 0);
            const Shown s = shown(view);
            expectMatches(s, what);
            shots.push_back(s.image);
        }
        for (size_t i = 0; i < shots.size(); ++i)
            for (size_t j = i + 1; j < shots.size(); ++j)
                EXPECT_GT(fishref::changedShare(shots[i], shots[j], 2 * kTolerance), 0.1)
                    << m.name << ": screens " << m.screens[i] << " and " << m.screens[j] << " look the same";
    }
}

TEST(FishEyeDewarp, TargetsAreReachedOverSeveralRedrawsAndTheCruiseTurns)
{
    const fishref::Picture &picture = lensPicture();
    WzGLMonitord view;
    view.resize(kViewW, kViewH);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_EQ(view.setYuvFrame(picture.yuv.data(), picture.yuv.size(), picture.w, picture.h), 0);
    // Follows a value on each redraw until the view settles.
    auto follow = [&view](const std::function<float(const WzFishEyeState &)> &value) {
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

    // A double click in the circle eases toward the chosen area.
    ASSERT_TRUE(view.setFishShowMode(0, 1));
    follow([](const WzFishEyeState &s) { return s.lager; });
    ASSERT_TRUE(view.setFishDoubleClicked(1, 2));
    risesThrough(follow([](const WzFishEyeState &s) { return s.lager; }), 1.0f, 8.3f);
    EXPECT_FLOAT_EQ(view.state().angleX, -48.5f);
    EXPECT_EQ(view.state().bMoveThePoint, 1) << "the view never clears it";
    expectMatches(shown(view), "circle zoomed into an area");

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
