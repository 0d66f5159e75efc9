#include "glviews/WzFishEyeMesh.h"

#include <algorithm>
#include <cmath>

namespace wz::fisheye {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kNear = 0.01f, kFar = 100.0f;
// Mesh resolution: the lens's hemisphere in rings and sectors, a panorama
// patch in columns and rows; fine enough that straight lines stay straight
// to a pixel at full-screen sizes.
constexpr int kRings = 32, kSectors = 64, kColumns = 64, kRows = 32;
// Kept clear of the seam of the panorama's turn angle and of the poles,
// where the turn angle has no value.
constexpr double kSeam = 1e-3, kPole = 0.9999;
// The cylinder's distance at which a strip shows its share of the turn
// (near the screens' presets of 0.33 to 0.4), and its vertex stage's scale
// of y.
constexpr float kCylinderFrame = 0.4f;
constexpr double kCylinderScaleY = 1.2;

// The distance with its sign, kept off zero.
float awayFromZero(float v, float least) { return std::abs(v) < least ? (v < 0 ? -least : least) : v; }

double radians(double degrees) { return degrees * kPi / 180.0; }

QRect quarter(int i, int w, int h)
{
    const int left = w / 2, bottom = h / 2;
    const bool right = i == 1 || i == 3, top = i < 2;
    return QRect(right ? left : 0, top ? bottom : 0, right ? w - left : left, top ? h - bottom : bottom);
}

QRect strip(int i, int w, int h) { return i == 0 ? QRect(0, h / 2, w, h - h / 2) : QRect(0, 0, w, h / 2); }

float aspectOf(const QRect &cell) { return float(cell.width()) / float(std::max(1, cell.height())); }

Vertex vertexOf(const Lens &lens, float x, float y, float z)
{
    // Equidistant lens: the angle off the axis sets the distance from the
    // circle's centre; the picture's rows run downward.
    const double phi = std::acos(std::clamp(double(-z), -1.0, 1.0));
    const double rho = lens.r * phi / (kPi / 2), across = std::hypot(double(x), double(y));
    const double c = across > 0 ? x / across : 1.0, s = across > 0 ? y / across : 0.0;
    return {x, y, z, float((lens.cx + rho * c) / lens.width), float((lens.cy - rho * s) / lens.height)};
}

void addGridIndices(Draw &d, uint32_t first, int columns, int rows)
{
    const uint32_t stride = uint32_t(rows) + 1;
    for (int i = 0; i < columns; ++i)
        for (int j = 0; j < rows; ++j) {
            const uint32_t a = first + uint32_t(i) * stride + uint32_t(j), b = a + stride;
            d.indices.insert(d.indices.end(), {a, b, b + 1, a, b + 1, a + 1});
        }
}

// The lens's hemisphere in lens-frame directions.
void addDome(Draw &d, const Lens &lens)
{
    const auto first = uint32_t(d.vertices.size());
    for (int k = 0; k <= kSectors; ++k) {
        const double alpha = 2 * kPi * k / kSectors;
        for (int j = 0; j <= kRings; ++j) {
            const double phi = (kPi / 2) * j / kRings;
            d.vertices.push_back(vertexOf(lens, float(std::sin(phi) * std::cos(alpha)),
                                          float(std::sin(phi) * std::sin(alpha)), float(-std::cos(phi))));
        }
    }
    addGridIndices(d, first, kSectors, kRings);
}

// A panorama patch: turn angles theta0..theta1 and heights y0..y1 of the
// unit sphere in the space the vertex stage unwraps (theta about the y axis),
// carried back into the lens frame through `toLens`.
void addPatch(Draw &d, const Lens &lens, const QMatrix4x4 &toLens, double theta0, double theta1, double y0,
              double y1)
{
    const auto first = uint32_t(d.vertices.size());
    for (int i = 0; i <= kColumns; ++i) {
        const double theta = theta0 + (theta1 - theta0) * i / kColumns;
        for (int j = 0; j <= kRows; ++j) {
            const double y = y0 + (y1 - y0) * j / kRows, across = std::sqrt(std::max(0.0, 1 - y * y));
            const QVector3D p = toLens.map(QVector3D(float(across * std::sin(theta)), float(y),
                                                     float(across * std::cos(theta))));
            d.vertices.push_back(vertexOf(lens, p.x(), p.y(), p.z()));
        }
    }
    addGridIndices(d, first, kColumns, kRows);
}

QMatrix4x4 perspective(float aspect, float focalY)
{
    QMatrix4x4 m;
    m.perspective(float(2 * std::atan(1.0 / focalY) * 180 / kPi), aspect, kNear, kFar);
    return m;
}

// A draw of the lens's hemisphere filling `cell`; the hemisphere can fold
// over itself in these views, so the nearest surface wins.
Draw domeDraw(const Lens &lens, const QRect &cell, float showMode)
{
    Draw d;
    d.cell = d.viewport = cell;
    d.showMode = showMode;
    d.depthTest = true;
    addDome(d, lens);
    return d;
}

Draw circleDraw(const WzFishEyeState &s, const Lens &lens, const QRect &cell, float tilt, float turn)
{
    Draw d = domeDraw(lens, cell, 4);
    // The camera comes from 1 behind the centre at 1.0 (the whole circle)
    // to nearly the centre at about 3 (a view of part of the lens), and
    // past that the view narrows.
    const float L = std::abs(awayFromZero(s.lager, 0.05f));
    d.mvp.translate(0, 0, -1.0f / (L * L));
    d.mvp.rotate(tilt, 1, 0, 0);
    d.mvp.rotate(s.angleY, 0, 1, 0);
    d.mvp.rotate(turn, 0, 0, 1);
    // A 90-degree view that fits the height: the projection scales both
    // axes for the width and CircleFour stretches y back by the aspect. The
    // mirror undoes the vertex stage's turn of x.
    const float a = aspectOf(cell);
    d.circleFour = a;
    d.projection.translate(0, s.offsetY / a, 0);
    d.projection.scale(1, 1 / a, 1);
    d.projection *= perspective(a, std::max(1.0f, L / 4.8f));
    d.projection.scale(-1, 1, 1);
    return d;
}

Draw wallDraw(const WzFishEyeState &s, const Lens &lens, const QRect &cell)
{
    Draw d = domeDraw(lens, cell, 2);
    d.percent = s.percent;
    d.radius = 1;
    d.modey = 0;  // the opened wall keeps its proportions
    // The camera turns where it stands; the mirror undoes the stage's turn of x.
    d.mvp.rotate(s.angleX + s.ChangeangleX, 1, 0, 0);
    d.mvp.rotate(s.angleY + s.ChangeangleY, 0, 1, 0);
    d.mvp.translate(0, 0, -2.52f / awayFromZero(s.lager, 0.05f));
    d.mvp.scale(-1, 1, 1);
    // 90 degrees across: at the split wall's 1.26 the opened wall fills the width.
    const float a = aspectOf(cell);
    d.projection = perspective(a, 2 * a);
    return d;
}

Draw bowlDraw(const WzFishEyeState &s, const Lens &lens, const QRect &cell)
{
    Draw d = domeDraw(lens, cell, 3);
    d.percent = s.percent;
    d.radius = 1;
    d.bowlToCylinder = 1;
    d.bowlToCylinderNo = 1;  // nothing in this view mirrors it
    // This stage has no projection of its own: the matrix carries it. The
    // camera stands lager from the middle of the unfolded band, inside
    // it; a negative distance sees the band upside down, as for a lens
    // looking up.
    d.projection = perspective(aspectOf(cell), 1);
    d.mvp = d.projection;
    if (s.lager < 0)
        d.mvp.rotate(180, 0, 0, 1);
    d.mvp.translate(0, s.offsetY, -std::abs(s.lager));
    d.mvp.rotate(s.angleX, 1, 0, 0);
    d.mvp.rotate(s.angleZ, 0, 0, 1);
    d.mvp.translate(0, 0, 0.485f);
    return d;
}

struct Band {
    double centreDeg, spanDeg;  // turn angle at the cell's centre and across it
    double y, half;             // height at the centre and half the height shown
};

// A panorama cell, in slices of at most 180 degrees side by side. The
// vertex stage turns the angle theta about the y axis, over (0, 2 pi], into
// x; each slice takes the range of theta that its constants put on the
// viewport's width (clear of the seam) and turns the scene so that its part
// of the band lands there. The mount carries the lens frame into the
// panorama's, with y up; turn angles count from the lens frame's -z.
void addPanorama(std::vector<Draw> &out, const Lens &lens, QRect cell, float showMode, Band b,
                 const QMatrix4x4 &mount, bool mirror, bool flip, bool wallLens)
{
    // A band wider than a full turn would repeat itself: one turn is shown
    // at the band's scale in the middle of the cell.
    if (b.spanDeg > 360) {
        const int shown = std::max(1, int(std::lround(cell.width() * 360 / b.spanDeg)));
        cell = QRect(cell.x() + (cell.width() - shown) / 2, cell.y(), shown, cell.height());
        b.spanDeg = 360;
    }
    const double sliceDeg = std::min(180.0, b.spanDeg), firstDeg = b.centreDeg - b.spanDeg / 2;
    const double pixelsPerDeg = cell.width() / b.spanDeg;
    for (int k = 0; k * sliceDeg < b.spanDeg - 1e-6; ++k) {
        Draw d;
        d.cell = cell;
        d.showMode = showMode;
        const double span = radians(sliceDeg);
        d.radius = float(2 / span);
        const double offset = -kPi * d.radius / 2 - 2 * kPi * d.radius / 53 - (showMode == 5 ? 0.4797 : 0);
        const double theta0 = (-1 - offset) / d.radius;  // at the viewport's left edge
        const int x0 = int(std::lround(k * sliceDeg * pixelsPerDeg)),
                  x1 = int(std::lround((k + 1) * sliceDeg * pixelsPerDeg));
        d.viewport = QRect(cell.x() + x0, cell.y(), x1 - x0, cell.height());
        const double rho = std::remainder(theta0 - kPi - radians(firstDeg + k * sliceDeg), 2 * kPi);
        QMatrix4x4 g;
        g.rotate(float(rho * 180 / kPi), 0, 1, 0);
        if (mirror)
            g.scale(-1, 1, 1);
        g *= mount;
        // y on screen: the band's centre in the middle, half its height to the edges.
        const double stretch = showMode == 5 ? 1.976 : kCylinderScaleY * d.cylinderTwo,
                     base = showMode == 5 ? 1.11 : 1.2;
        const double sy = (flip ? -1 : 1) / (stretch * b.half);
        d.mvp.translate(0, float(base - sy * b.y), 0);
        d.mvp.scale(1, float(sy), 1);
        d.mvp *= g;

        const double t0 = std::max(kSeam, theta0), t1 = std::min(2 * kPi - kSeam, theta0 + span);
        const double y0 = std::max(b.y - b.half, -kPole), y1 = std::min(b.y + b.half, wallLens ? kPole : 0.0);
        const QMatrix4x4 toLens = g.transposed();  // g is orthogonal
        // A wall lens sees only the half in front of it: turn angles
        // pi/2..3 pi/2 of the lens frame, found again here after the turn.
        for (int wrap = -1; wrap <= 1; ++wrap) {
            const double f0 = wallLens ? std::max(t0, kPi / 2 + rho + 2 * kPi * wrap) : t0;
            const double f1 = wallLens ? std::min(t1, 3 * kPi / 2 + rho + 2 * kPi * wrap) : t1;
            if (f0 < f1 && y0 < y1 && (wallLens || wrap == 0))
                addPatch(d, lens, toLens, f0, f1, y0, y1);
        }
        out.push_back(std::move(d));
    }
}

}  // namespace

Lens lensFor(const WzFishEyeState &s, int width, int height)
{
    if (s.cir_r > 0)
        return {s.cir_x, s.cir_y, s.cir_r, width, height};
    return {width / 2.0f, height / 2.0f, std::min(width, height) / 2.0f, width, height};
}

std::vector<Draw> circleDraws(const WzFishEyeState &s, int screen, const Lens &lens, int w, int h)
{
    if (screen != 4)
        return {circleDraw(s, lens, QRect(0, 0, w, h), s.angleX, s.angleZ)};
    std::vector<Draw> draws;
    for (int i = 0; i < 4; ++i)
        draws.push_back(circleDraw(s, lens, quarter(i, w, h), s.angleX_Four[size_t(i)], s.angleZ_Four[size_t(i)]));
    return draws;
}

std::vector<Draw> wallDraws(const WzFishEyeState &s, int, const Lens &lens, int w, int h)
{
    return {wallDraw(s, lens, QRect(0, 0, w, h))};
}

std::vector<Draw> bowlDraws(const WzFishEyeState &s, int, const Lens &lens, int w, int h)
{
    return {bowlDraw(s, lens, QRect(0, 0, w, h))};
}

std::vector<Draw> cylinderDraws(const WzFishEyeState &s, int screen, const Lens &lens, int w, int h)
{
    // The distance scales the picture, the same on every screen: at
    // kCylinderFrame a strip shows its share of the turn across and half a
    // unit of height either side of its middle; nearer shows less, larger,
    // and a negative distance turns the picture over, for a lens looking up.
    const float zoom = std::abs(awayFromZero(s.lager, 0.01f)) / kCylinderFrame;
    const bool turned = s.lager < 0;
    QMatrix4x4 ceiling;  // the optical axis points down, the picture's top away
    ceiling.rotate(-90, 1, 0, 0);
    // The middle row looks angleX from the horizon; offsetY moves the
    // picture up the screen as an offset in y before the vertex stage's
    // scale would, so that a strip at the horizon with screen 1's offset
    // shows the lens below it.
    const double half = 0.5 * zoom;
    const double y = std::sin(radians(std::clamp(s.angleX, -90.0f, 90.0f))) -
                     (turned ? -kCylinderScaleY : kCylinderScaleY) * s.offsetY * half;
    std::vector<Draw> draws;
    if (screen == 1) {
        for (int i = 0; i < 2; ++i)
            addPanorama(draws, lens, strip(i, w, h), 1,
                        {s.angleY + s.angleY_Four[size_t(i)] + 180.0 * i, 180 * zoom, y, half}, ceiling,
                        !turned, turned, false);
    } else {
        addPanorama(draws, lens, QRect(0, 0, w, h), 1, {s.angleY + s.angleY_Four[0], 360 * zoom, y, half},
                    ceiling, !turned, turned, false);
    }
    return draws;
}

std::vector<Draw> newWallDraws(const WzFishEyeState &s, int screen, const Lens &lens, int w, int h)
{
    const bool split = screen == 4;
    const float zoom = std::abs(awayFromZero(s.lager / (split ? 3.15f : 1.0f), 0.05f));
    const double half = (split ? 0.5 : 1.0) / zoom;
    // The tilt counts from the horizon and offsetY lifts the view by its
    // share of the band's half height, on every screen alike, so that each
    // screen's presets show in its picture.
    const double y = std::sin(radians(std::clamp(s.angleX, -90.0f, 90.0f))) + s.offsetY * half;
    std::vector<Draw> draws;
    if (split) {
        // Four 45-degree views across the lens's 180 degrees, each turned by
        // its own screen's angle from its place.
        for (int i = 0; i < 4; ++i)
            addPanorama(draws, lens, quarter(i, w, h), 5,
                        {s.angleY - 67.5 + 45.0 * i + (s.angleZ_Four[size_t(i)] - 90.0 * i), 45 / zoom, y, half},
                        QMatrix4x4(), true, false, true);
    } else {
        addPanorama(draws, lens, QRect(0, 0, w, h), 5, {s.angleY, 180 / zoom, y, half}, QMatrix4x4(), true, false,
                    true);
    }
    return draws;
}

void Motion::advance(WzFishEyeState &s, double seconds)
{
    const int M = int(s._gFishMode);
    const float t = float(std::clamp(seconds, 0.0, 0.25));
    // Each 0.1 s closes about 63% of what is left.
    const float k = 1.0f - std::exp(-t / 0.1f);
    if (s._gFishMode != seenMode_) {
        seenMode_ = s._gFishMode;
        if (M == 2 || M == 3)
            s.percent = 0;
    }
    const bool lagerHasTarget = M >= 2, angleHasTarget = M >= 3;
    const bool given = s.targetsGiven != seenTargetsGiven_;
    if (given || s.TargetLager != seenTargetLager_)
        movingLager_ = lagerHasTarget;
    if (given || s.TargetAngleX != seenTargetAngleX_)
        movingAngle_ = angleHasTarget;
    seenTargetsGiven_ = s.targetsGiven;
    seenTargetLager_ = s.TargetLager;
    seenTargetAngleX_ = s.TargetAngleX;
    auto ease = [k](float &v, float target, float close) {
        v += (target - v) * k;
        if (std::abs(target - v) >= close)
            return true;
        v = target;
        return false;
    };
    if (movingLager_)
        movingLager_ = ease(s.lager, s.TargetLager, 0.002f);
    if (movingAngle_)
        movingAngle_ = ease(s.angleX, s.TargetAngleX, 0.02f);
    if (M == 2 || M == 3)
        ease(s.percent, 1.0f, 0.001f);
    if (s.bNeedRot) {
        const float turn = 6.0f * float(s.cruise_speed) * t;  // degrees a second per speed step
        if (M == 1 || M == 5) {
            s.angleY += turn;
        } else if (M == 2) {
            // The wall sweeps to and fro across the lens's front.
            s.angleY += sweep_ * turn;
            if (std::abs(s.angleY) >= 45)
                sweep_ = s.angleY > 0 ? -1.0f : 1.0f;
        } else if (M == 3 || M == 4) {
            s.angleZ += turn;
            for (float &a : s.angleZ_Four)
                a += turn;
        }
    }
}

bool Motion::settled(const WzFishEyeState &s) const
{
    const int M = int(s._gFishMode);
    return s._gFishMode == seenMode_ && !movingLager_ && !movingAngle_ &&
           s.targetsGiven == seenTargetsGiven_ &&
           s.TargetLager == seenTargetLager_ &&
           s.TargetAngleX == seenTargetAngleX_ && !((M == 2 || M == 3) && s.percent < 1.0f) && !s.bNeedRot;
}

}  // namespace wz::fisheye
