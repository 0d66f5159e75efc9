/*
 * Renders on the CPU what the fish-eye view should show, so tests can compare it with the view's
 * output. `meshes` picks the meshes for the state's fish mode: a lens hemisphere for circle, wall
 * and bowl, or height-banded panorama slices. Each vertex gets its lens texture point from `texOf`
 * and its clip position from `stage`. `render` builds the lens from the state or the picture and
 * passes each mesh through `draw`, which clips at w and fans the result into `fill`; `fill`
 * rasterises with a depth buffer and samples colour with `colourAt`. `compare` and `changedShare`
 * check pictures on a grid spaced 3 pixels apart.
 */
#include "tests/glviews/FishEyeReference.h"

#include <QMatrix4x4>
#include <QRect>
#include <QVector4D>

#include <algorithm>
#include <cmath>

namespace fishref {

namespace {

constexpr double kPi = 3.14159265358979323846;

double rad(double degrees) { return degrees * kPi / 180; }

// ---- the view's rules, written again -------------------------------------

struct Lens {
    // cx, cy and r are the lens circle's centre and radius in picture pixels; w and h are the
    // picture size that texOf divides by to get coordinates from 0 to 1.
    double cx, cy, r, w, h;
};

// Equidistant 180-degree lens; lens frame x right, y up, axis -z.
void texOf(const Lens &l, double x, double y, double z, double &s, double &t)
{
    // phi is the angle from the lens axis -z, and the clamp keeps acos defined when rounding
    // pushes |z| past 1. alpha is the direction's angle around the axis.
    const double phi = std::acos(std::clamp(-z, -1.0, 1.0)), alpha = std::atan2(y, x);
    // Equidistant: the radius grows linearly with phi, so the horizon (phi = pi/2) lands on the
    // circle's edge. For (1, 0, 0), rho = r and s = (cx + r) / w.
    const double rho = l.r * phi / (kPi / 2);
    s = (l.cx + rho * std::cos(alpha)) / l.w;
    // Lens y up gives a smaller t, that is, earlier rows of the picture's planes.
    t = (l.cy - rho * std::sin(alpha)) / l.h;
}

struct Uniforms {
    QMatrix4x4 mvp, projection;
    // With the defaults, mode 0 matches no branch in stage, so the position passes through
    // unchanged, and the optional factors (cylinderTwo, circleFour, b2cNo) have no effect.
    float mode = 0, percent = 0, radius = 1, modey = 0, cylinderTwo = 1, circleFour = 1, b2c = 0, b2cNo = 1;
};

struct Vert {
    QVector4D clip;
    double s, t;
};

// The vertex stage, one formula per ShowMode.
Vert stage(const Uniforms &u, const QVector4D &p, double s, double t)
{
    QVector4D q = p;
    // The float mode is rounded to the nearest integer; any value other than 1 to 5 leaves the
    // vertex as given.
    const int mode = int(u.mode + 0.5f);
    const float P = u.percent, R = u.radius, pi = 3.1415926f;
    if (mode == 1 || mode == 5) {
        q = u.mvp.map(p);
        // theta is the turn angle measured from +z toward +x. A direction along the y axis has no
        // turn, so it is given 2 pi.
        float theta = (std::abs(q.x()) < 1e-6f && std::abs(q.z()) < 1e-6f) ? 2 * pi : std::atan2(q.x(), q.z());
        // Moves (-pi, 0] to (pi, 2 pi], so theta always lies in (0, 2 pi] and x never jumps inside
        // a slice that panorama keeps within that range.
        if (theta <= 0)
            theta += 2 * pi;
        // x is linear in theta: R * theta plus a constant offset. panorama solves this for the
        // theta at x = -1.
        q.setX(R * theta - pi * R / 2 - R * 2 * pi / 53);
        if (mode == 1) {
            // Mode 1 moves y by -1.2 and scales it by 1.2; mode 5 uses 1.11 and 1.976 and shifts x
            // by a further 0.4797. panorama's `base` and `stretch` mirror these constants.
            q.setY(u.cylinderTwo * (q.y() - 1.2f) * 1.2f);
        } else {
            q.setX(q.x() - 0.4797f);
            q.setY((q.y() - 1.11f) * 1.976f);
        }
    } else if (mode == 2) {
        // zoom = R / sqrt(R^2 - y^2), with the radicand at least 1e-6. For R = 1 and y = 0.6, zoom
        // = 1.25. percent blends from no stretch (0) to the full stretch (1).
        const float zoom = R / std::sqrt(std::max(R * R - p.y() * p.y(), 1e-6f));
        // x is negated here; wall's mvp starts with scale(-1, 1, 1), which undoes it before the
        // rotations. y is scaled only when modey is non-zero.
        q = QVector4D(-(1 + (zoom - 1) * P) * p.x(), p.y() * (1 + u.modey * P), p.z(), p.w());
        q = u.projection.map(u.mvp.map(q));
    } else if (mode == 3) {
        // With b2c set, vertices near the pole get t = 1.1, so fill discards the fragments
        // interpolated past t = 1 around the pole.
        if (u.b2c == 1 && p.z() <= -0.97f)
            t = 1.1;
        // zoom is R over the vertex's distance from the axis, with the divisor at least 1e-6. With
        // percent 1, x and y are pushed onto radius R; with percent 0 they are unchanged.
        const float zoom = R / std::max(std::hypot(p.x(), p.y()), 1e-6f), x = (1 + (zoom - 1) * P) * p.x();
        q = u.mvp.map(QVector4D(u.b2cNo == 0 ? -x : x, (1 + (zoom - 1) * P) * p.y(), p.z(), p.w()));
        // This lift is applied to clip y before the divide by w, so its effect on screen depends
        // on depth.
        q.setY(q.y() + 0.5f * q.y() * P + 0.5f * P);
    } else if (mode == 4) {
        // Only the circle keeps a separate projection. x is mirrored, and circle sets circleFour
        // to the cell's aspect ratio.
        q = u.projection.map(u.mvp.map(p));
        q.setX(-q.x());
        q.setY(u.circleFour * q.y());
    }
    return {q, s, t};
}

// cell bounds both the pixels fill may write and the depth clear in draw. viewport maps NDC to
// window pixels and may be narrower than cell (a panorama slice) or run past it. Only dome meshes
// set depth.
struct Mesh {
    QRect cell, viewport;
    bool depth = false;
    std::vector<Vert> v;
    std::vector<int> tri;
};

// A (columns + 1) x (rows + 1) grid of vertices, made column by column.
void gridTriangles(Mesh &m, int first, int columns, int rows)
{
    for (int i = 0; i < columns; ++i)
        for (int j = 0; j < rows; ++j) {
            // a is vertex (i, j) and b is the same row in the next column; each quad becomes two
            // triangles. With rows = 2 and first = 0, cell (0, 0) gives (0, 3, 4) and (0, 4, 1).
            const int a = first + i * (rows + 1) + j, b = a + rows + 1;
            m.tri.insert(m.tri.end(), {a, b, b + 1, a, b + 1, a + 1});
        }
}

// The hemisphere of the lens, finer than the view's own.
Mesh dome(const Lens &l, const Uniforms &u, const QRect &cell)
{
    Mesh m;
    m.cell = m.viewport = cell;
    m.depth = true;
    // Vertices are pushed sector by sector, each sector running from the pole out to the horizon,
    // matching gridTriangles with columns = sectors and rows = rings: 81 x 41 vertices.
    constexpr int rings = 40, sectors = 80;
    for (int k = 0; k <= sectors; ++k)
        for (int j = 0; j <= rings; ++j) {
            // The last sector repeats the first at alpha = 2 pi, so the seam closes with its own
            // vertices.
            const double phi = kPi / 2 * j / rings, alpha = 2 * kPi * k / sectors;
            const double x = std::sin(phi) * std::cos(alpha), y = std::sin(phi) * std::sin(alpha), z = -std::cos(phi);
            double s, t;
            texOf(l, x, y, z, s, t);
            // The texture point comes from the undistorted lens direction; stage moves only the
            // position (and, in mode 3, t near the pole).
            m.v.push_back(stage(u, QVector4D(float(x), float(y), float(z), 1), s, t));
        }
    gridTriangles(m, 0, sectors, rings);
    return m;
}

QMatrix4x4 perspective(double aspect, double focalY)
{
    QMatrix4x4 m;
    // focalY is the cotangent of half the vertical field of view, so focalY = 1 gives 90 degrees.
    // The near plane is 0.01 and the far plane is 100.
    m.perspective(float(2 * std::atan(1 / focalY) * 180 / kPi), float(aspect), 0.01f, 100.0f);
    return m;
}

// Moves values whose magnitude is below `least` out to ±least, keeping the sign (0 becomes
// +least). This keeps divisions by lager finite: away(-0.01, 0.05) = -0.05.
float away(float v, float least) { return std::abs(v) < least ? (v < 0 ? -least : least) : v; }

QRect quarter(int i, int w, int h)
{
    // Coordinates have a bottom-left origin, so i = 0 and 1 are the upper half and odd i the right
    // half. Odd sizes give the extra pixel to the right and upper cells: w = 5 gives widths 2 and
    // 3.
    const int l = w / 2, b = h / 2;
    const bool right = i % 2 == 1, top = i < 2;
    return QRect(right ? l : 0, top ? b : 0, right ? w - l : l, top ? h - b : b);
}

void circle(std::vector<Mesh> &out, const WzFishEyeState &s, const Lens &l, const QRect &cell, float tilt, float turn)
{
    // L is |lager|, kept at least 0.05; a is the cell's aspect ratio.
    const float L = std::abs(away(s.lager, 0.05f)), a = float(cell.width()) / float(cell.height());
    Uniforms u;
    u.mode = 4;
    u.circleFour = a;
    // The dome sits 1 / L^2 in front of the camera: L = 1 gives 1, L = 2 gives 0.25. The vertex is
    // turned by `turn` about z first, then by angleY, then by the tilt, and only then moved.
    u.mvp.translate(0, 0, -1 / (L * L));
    u.mvp.rotate(tilt, 1, 0, 0);
    u.mvp.rotate(s.angleY, 0, 1, 0);
    u.mvp.rotate(turn, 0, 0, 1);
    // Shift by offsetY, 90 degrees fitting the height, mirrored to meet the
    // stage's turn of x.
    u.projection = QMatrix4x4(1, 0, 0, 0, 0, 1 / a, 0, s.offsetY / a, 0, 0, 1, 0, 0, 0, 0, 1) *
                   perspective(a, std::max(1.0f, L / 4.8f)) *
                   QMatrix4x4(-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    // The result is one depth-tested dome covering the whole cell.
    out.push_back(dome(l, u, cell));
}

void wall(std::vector<Mesh> &out, const WzFishEyeState &s, const Lens &l, const QRect &cell)
{
    const float a = float(cell.width()) / float(cell.height());
    Uniforms u;
    u.mode = 2;
    u.percent = s.percent;
    // ChangeangleX and ChangeangleY are added to the user's angles; the double-click areas set
    // them.
    u.mvp.rotate(s.angleX + s.ChangeangleX, 1, 0, 0);
    u.mvp.rotate(s.angleY + s.ChangeangleY, 0, 1, 0);
    // The distance is inversely proportional to lager and keeps its sign: lager 2.52 places the
    // dome 1 unit away.
    u.mvp.translate(0, 0, -2.52f / away(s.lager, 0.05f));
    u.mvp.scale(-1, 1, 1);
    // focalY = 2a gives a vertical field of view of 2 atan(1 / 2a): about 53 degrees when a = 1.
    u.projection = perspective(a, 2 * a);
    out.push_back(dome(l, u, cell));
}

void bowl(std::vector<Mesh> &out, const WzFishEyeState &s, const Lens &l, const QRect &cell)
{
    Uniforms u;
    u.mode = 3;
    u.percent = s.percent;
    u.b2c = 1;
    // In mode 3 stage applies only mvp, so the 90-degree projection is built into mvp and the
    // model steps follow it.
    u.mvp = perspective(double(cell.width()) / cell.height(), 1);
    // A negative lager turns the picture half a turn, and its magnitude sets the distance.
    if (s.lager < 0)
        u.mvp.rotate(180, 0, 0, 1);
    u.mvp.translate(0, s.offsetY, -std::abs(s.lager));
    u.mvp.rotate(s.angleX, 1, 0, 0);
    u.mvp.rotate(s.angleZ, 0, 0, 1);
    u.mvp.translate(0, 0, 0.485f);
    out.push_back(dome(l, u, cell));
}

// One panorama cell in slices of up to 180 degrees. In a slice the stage's
// turn angle theta runs from theta0 at the viewport's left edge over the
// slice; `toLens` finds the lens-frame direction of a panorama direction
// at turn angle psi (counted from the lens frame's -z) and height y.
struct PanoramaCell {
    QRect cell;
    // mode is 1 or 5, the stage formula the slices use.
    float mode;
    double centre, span, y, half;  // degrees; heights as sines
    bool mirror, flip, ceiling;
};

void panorama(std::vector<Mesh> &out, const PanoramaCell &c, const Lens &l)
{
    // Slices are at most 180 degrees wide. Span 360 gives two slices; span 270 also gives two, and
    // the second one's viewport runs past the cell, where fill clips to the cell. The 1e-6 stops
    // rounding from adding an empty slice.
    const double slice = std::min(180.0, c.span), first = c.centre - c.span / 2;
    for (int k = 0; k * slice < c.span - 1e-6; ++k) {
        Uniforms u;
        u.mode = c.mode;
        // R = 2 / (slice in radians), so the slice's theta range spans exactly 2 in NDC; 180
        // degrees gives R = 2 / pi.
        u.radius = float(2 / rad(slice));
        // offset is the constant part of stage's x formula, so x = R * theta + offset, and theta0
        // is the turn angle where x = -1.
        const double offset = -kPi * u.radius / 2 - 2 * kPi * u.radius / 53 - (c.mode == 5 ? 0.4797 : 0);
        const double theta0 = (-1 - offset) / u.radius;
        // rho turns the lens frame about y so that the slice's left-edge direction comes out at
        // stage angle theta0; remainder reduces it into [-pi, pi].
        const double rho = std::remainder(theta0 - kPi - rad(first + k * slice), 2 * kPi);
        const double stretch = c.mode == 5 ? 1.976 : 1.2, base = c.mode == 5 ? 1.11 : 1.2;
        // Stage y is (y' - base) * stretch with y' = sy * y + base - sy * c.y, which gives (y -
        // c.y) / half: the band c.y ± half fills NDC -1 to 1, inverted when flip is set.
        const double sy = (c.flip ? -1 : 1) / (stretch * c.half);
        // Turn, mirror and mount, as one matrix on the lens-frame direction.
        QMatrix4x4 g;
        g.rotate(float(rho * 180 / kPi), 0, 1, 0);
        if (c.mirror)
            g.scale(-1, 1, 1);
        if (c.ceiling)
            g *= QMatrix4x4(1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1);
        // The last row stays (0, 0, 0, 1), so w stays 1 and the panorama has no perspective.
        u.mvp = QMatrix4x4(1, 0, 0, 0, 0, float(sy), 0, float(base - sy * c.y), 0, 0, 1, 0, 0, 0, 0, 1) * g;
        Mesh m;
        m.cell = c.cell;
        const double px = double(c.cell.width()) / c.span;
        // Both edges are rounded from the slice's start angle, so neighbouring slices share an
        // edge without gaps.
        const int x0 = int(std::lround(k * slice * px)), x1 = int(std::lround((k + 1) * slice * px));
        m.viewport = QRect(c.cell.x() + x0, c.cell.y(), x1 - x0, c.cell.height());
        // Keeps theta just inside (0, 2 pi), away from the stage's wrap, where x would jump a full
        // slice.
        const double t0 = std::max(1e-3, theta0), t1 = std::min(2 * kPi - 1e-3, theta0 + rad(slice));
        // Heights stay just inside ±1, off the poles where the turn angle is undefined and the
        // stage falls back to 2 pi.
        const double y0 = std::max(c.y - c.half, -0.9999), y1 = std::min(c.y + c.half, c.ceiling ? 0.0 : 0.9999);
        constexpr int columns = 96, rows = 48;
        // A wall lens sees a half-turn window that is shifted by rho. Trying it at -2 pi, 0 and +2
        // pi finds every overlap with [t0, t1]; a ceiling lens sees every angle, so only one pass
        // is made.
        for (int wrap = -1; wrap <= 1; ++wrap) {
            // A wall lens sees the turn angles pi/2 to 3 pi/2 of its frame.
            const double f0 = c.ceiling ? t0 : std::max(t0, kPi / 2 + rho + 2 * kPi * wrap);
            const double f1 = c.ceiling ? t1 : std::min(t1, 3 * kPi / 2 + rho + 2 * kPi * wrap);
            if (f0 >= f1 || y0 >= y1 || (c.ceiling && wrap != 0))
                continue;
            const int firstVertex = int(m.v.size());
            for (int i = 0; i <= columns; ++i)
                for (int j = 0; j <= rows; ++j) {
                    const double theta = f0 + (f1 - f0) * i / columns, y = y0 + (y1 - y0) * j / rows;
                    // across is the horizontal radius at height y (a sine), so the direction has
                    // unit length.
                    const double across = std::sqrt(1 - y * y);
                    // g is undone here and redone by mvp in the stage, so the lens texture comes
                    // from the lens-frame direction while the stage works in panorama angles.
                    const QVector3D d = g.inverted().map(
                        QVector3D(float(across * std::sin(theta)), float(y), float(across * std::cos(theta))));
                    double s, t;
                    texOf(l, d.x(), d.y(), d.z(), s, t);
                    m.v.push_back(stage(u, QVector4D(d, 1), s, t));
                }
            gridTriangles(m, firstVertex, columns, rows);
        }
        out.push_back(std::move(m));
    }
}

std::vector<Mesh> meshes(const WzFishEyeState &s, const Lens &l, int w, int h)
{
    std::vector<Mesh> out;
    const QRect full(0, 0, w, h);
    const int screen = s._gScreenNum;
    // The float fish mode is truncated to an integer; unknown modes draw nothing.
    switch (int(s._gFishMode)) {
    case 4:
        if (screen == 4)
            for (int i = 0; i < 4; ++i)
                circle(out, s, l, quarter(i, w, h), s.angleX_Four[size_t(i)], s.angleZ_Four[size_t(i)]);
        else
            circle(out, s, l, full, s.angleX, s.angleZ);
        break;
    case 2: wall(out, s, l, full); break;
    case 3: bowl(out, s, l, full); break;
    case 1: {
        // These are the home lager and offsetY per screen 0 to 2; screens outside 0 to 2 use
        // screen 0's values.
        const float homeLager[3] = {0.395f, 0.3305f, -0.36f}, homeOffset[3] = {-0.25f, 0.96f, -0.18f};
        const int home = screen >= 0 && screen <= 2 ? screen : 0;
        // At the home preset z = ±1, so zoom = 1. The sign of lager chooses between mirroring and
        // flipping.
        const float z = s.lager / std::abs(homeLager[home]), zoom = std::abs(away(z, 0.05f));
        // At home, y = -0.5 and half = 0.5, so the band runs from height -1 up to the horizon;
        // offsetY moves it from there.
        const double y = -0.5 + (s.offsetY - homeOffset[home]), half = 0.5 / zoom;
        if (screen == 1) {
            // The first strip is the upper half (bottom-left origin) and shows the turn 180
            // degrees before the second.
            const QRect strips[2] = {QRect(0, h / 2, w, h - h / 2), QRect(0, 0, w, h / 2)};
            for (int i = 0; i < 2; ++i)
                panorama(out,
                         {strips[i], 1, s.angleY + s.angleY_Four[size_t(i)] + 180.0 * i, 180 / zoom, y, half, z >= 0,
                          z < 0, true},
                         l);
        } else {
            panorama(out, {full, 1, s.angleY + s.angleY_Four[0], 360 / zoom, y, half, z >= 0, z < 0, true}, l);
        }
        break;
    }
    case 5: {
        // Tilted from the horizon, lifted by offsetY halves of the band.
        const bool split = screen == 4;
        // A split screen divides lager by 3.15, the target lager that show mode 4 on screen 4
        // sets, so that preset gives zoom 1.
        const float zoom = std::abs(away(s.lager / (split ? 3.15f : 1.0f), 0.05f));
        const double half = (split ? 0.5 : 1.0) / zoom;
        // The tilt is clamped to ±90 degrees; offsetY is counted in half-heights of the band.
        const double y = std::sin(rad(std::clamp(s.angleX, -90.0f, 90.0f))) + s.offsetY * half;
        if (split)
            for (int i = 0; i < 4; ++i)
                panorama(out,
                         {quarter(i, w, h), 5, s.angleY - 67.5 + 45.0 * i + (s.angleZ_Four[size_t(i)] - 90.0 * i),
                          45 / zoom, y, half, true, false, false},
                         l);
        else
            panorama(out, {full, 5, s.angleY, 180 / zoom, y, half, true, false, false}, l);
        break;
    }
    default: break;
    }
    return out;
}

// ---- rasterising ----------------------------------------------------------

struct Target {
    Frame &frame;
    const Picture &picture;
    // Depth values are stored row by row with a bottom-left origin, like Frame::covered.
    std::vector<float> depth;
    int w, h;
};

struct WinVert {
    // z is NDC depth. invW, sw and tw are 1/w, s/w and t/w, which are linear in window space, for
    // perspective-correct interpolation.
    double x, y, z, invW, sw, tw;
};

void fill(Target &tg, const Mesh &m, const WinVert &a, const WinVert &b, const WinVert &c)
{
    // This is twice the signed area. Dividing the edge functions by it makes the inside test work
    // for both windings; a degenerate triangle is skipped.
    const double area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (area == 0)
        return;
    const QPoint low(int(std::floor(std::min({a.x, b.x, c.x}))), int(std::floor(std::min({a.y, b.y, c.y})))),
        high(int(std::ceil(std::max({a.x, b.x, c.x}))), int(std::ceil(std::max({a.y, b.y, c.y}))));
    // QRect(low, high) includes both corners; clipping to the cell keeps a slice's viewport
    // overrun out of its neighbours.
    const QRect box = QRect(low, high)
                          .intersected(m.cell)
                          .intersected(QRect(0, 0, tg.w, tg.h));
    for (int py = box.top(); py <= box.bottom(); ++py)
        for (int px = box.left(); px <= box.right(); ++px) {
            const double x = px + 0.5, y = py + 0.5;
            // Barycentric weights at the pixel centre; a pixel is inside only when all three are
            // non-negative.
            const double wa = ((b.x - x) * (c.y - y) - (b.y - y) * (c.x - x)) / area;
            const double wb = ((c.x - x) * (a.y - y) - (c.y - y) * (a.x - x)) / area;
            const double wc = 1 - wa - wb;
            if (wa < 0 || wb < 0 || wc < 0)
                continue;
            const double inv = wa * a.invW + wb * b.invW + wc * c.invW;
            // s and t are found by interpolating s/w and 1/w and dividing, as OpenGL does.
            const double s = (wa * a.sw + wb * b.sw + wc * c.sw) / inv, t = (wa * a.tw + wb * b.tw + wc * c.tw) / inv;
            if (t < 0 || t > 1)
                continue;  // the fragment stage's discard
            const size_t at = size_t(py * tg.w + px);
            // Depth is interpolated linearly in window space and mapped from NDC [-1, 1] to [0,
            // 1].
            const float z = float(std::clamp((wa * a.z + wb * b.z + wc * c.z + 1) / 2, 0.0, 1.0));
            if (m.depth) {
                // Only strictly nearer fragments win; at equal depth the first one drawn stays.
                if (!(z < tg.depth[at]))
                    continue;
                tg.depth[at] = z;
            }
            // The image is stored top row first, so the row is flipped; covered keeps the
            // bottom-left origin.
            tg.frame.image.setPixelColor(px, tg.h - 1 - py, colourAt(tg.picture, s, t));
            tg.frame.covered[at] = 1;
        }
}

void draw(Target &tg, const Mesh &m)
{
    // Depth is reset only over this mesh's cell. A later depth mesh in the same cell therefore
    // draws over earlier ones, and quarters never occlude each other.
    if (m.depth)
        for (int y = m.cell.top(); y <= m.cell.bottom(); ++y)
            std::fill_n(tg.depth.begin() + y * tg.w + m.cell.left(), m.cell.width(), 1.0f);
    auto toWindow = [&](const Vert &v) {
        const double w = v.clip.w();
        return WinVert{m.viewport.x() + (v.clip.x() / w + 1) / 2 * m.viewport.width(),
                       m.viewport.y() + (v.clip.y() / w + 1) / 2 * m.viewport.height(), v.clip.z() / w, 1 / w,
                       v.s / w, v.t / w};
    };
    // The index list is read in triples; any leftover indices are ignored.
    for (size_t i = 0; i + 2 < m.tri.size(); i += 3) {
        // Clipped where w reaches 0: only what is in front of the camera.
        std::vector<Vert> poly{m.v[size_t(m.tri[i])], m.v[size_t(m.tri[i + 1])], m.v[size_t(m.tri[i + 2])]}, kept;
        constexpr double near = 1e-5;
        // Clips the polygon against w > 1e-5, keeping inside vertices and inserting crossing
        // points. The result has 0, 3 or 4 vertices and is drawn as a fan below.
        for (size_t k = 0; k < poly.size(); ++k) {
            const Vert &p = poly[k], &q = poly[(k + 1) % poly.size()];
            const bool pin = p.clip.w() > near, qin = q.clip.w() > near;
            if (pin)
                kept.push_back(p);
            if (pin != qin) {
                // f is where w reaches near along p to q: for w from -1 to 1, f is about 0.5. Clip
                // coordinates and s and t are interpolated linearly before the divide.
                const double f = (near - p.clip.w()) / (q.clip.w() - p.clip.w());
                kept.push_back({p.clip + float(f) * (q.clip - p.clip), p.s + f * (q.s - p.s), p.t + f * (q.t - p.t)});
            }
        }
        for (size_t k = 1; k + 1 < kept.size(); ++k)
            fill(tg, m, toWindow(kept[0]), toWindow(kept[k]), toWindow(kept[k + 1]));
    }
}

double plane(const uint8_t *p, int w, int h, double s, double t)
{
    // Texel centres sit at half-pixel offsets, and the clamped indices repeat the edge texels. At
    // s = 0, x = -0.5, and both taps read column 0.
    const double x = s * w - 0.5, y = t * h - 0.5;
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    auto at = [&](int i, int j) { return double(p[std::clamp(j, 0, h - 1) * w + std::clamp(i, 0, w - 1)]); };
    return (at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx) * (1 - fy) +
           (at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx) * fy;
}

}  // namespace

QColor colourAt(const Picture &p, double s, double t)
{
    // The V plane follows Y, and U follows V; each chroma plane is (w/2) x (h/2), using integer
    // halves.
    const uint8_t *Y = p.yuv.data(), *V = Y + p.w * p.h, *U = V + (p.w / 2) * (p.h / 2);
    // U and V are centred on zero before the conversion.
    const double y = plane(Y, p.w, p.h, s, t) / 255, u = plane(U, p.w / 2, p.h / 2, s, t) / 255 - 0.5,
                 v = plane(V, p.w / 2, p.h / 2, s, t) / 255 - 0.5;
    // Each channel is clamped to [0, 1] and rounded to 0 to 255.
    auto px = [](double c) { return int(std::lround(std::clamp(c, 0.0, 1.0) * 255)); };
    return QColor(px(y + 1.13983 * v), px(y - 0.39465 * u - 0.58060 * v), px(y + 2.03211 * u));
}

Frame render(const WzFishEyeState &s, const Picture &picture, int w, int h)
{
    // The image starts black and covered starts all zero, so undrawn pixels stay black and
    // uncovered.
    Frame frame{QImage(w, h, QImage::Format_RGB32), std::vector<uint8_t>(size_t(w * h))};
    frame.image.fill(Qt::black);
    // Without a circle in the state (cir_r <= 0), the lens is the largest circle centred in the
    // picture.
    const Lens lens = s.cir_r > 0 ? Lens{s.cir_x, s.cir_y, s.cir_r, double(picture.w), double(picture.h)}
                                  : Lens{picture.w / 2.0, picture.h / 2.0, std::min(picture.w, picture.h) / 2.0,
                                         double(picture.w), double(picture.h)};
    Target tg{frame, picture, std::vector<float>(size_t(w * h), 1.0f), w, h};
    // Meshes are drawn in order; where they overlap, a later mesh overwrites an earlier one (see
    // the per-cell depth reset in draw).
    for (const Mesh &m : meshes(s, lens, w, h))
        draw(tg, m);
    return frame;
}

Comparison compare(const QImage &got, const Frame &want, int tolerance)
{
    Comparison c;
    const int w = want.image.width(), h = want.image.height();
    // Probes are 3 pixels apart, starting 2 pixels in, so each 5 x 5 neighbourhood stays inside
    // the image.
    for (int y = 2; y < h - 2; y += 3)
        for (int x = 2; x < w - 2; x += 3) {
            const bool drawn = want.isCovered(x, y);
            bool uniform = true;
            for (int dy = -2; dy <= 2 && uniform; ++dy)
                for (int dx = -2; dx <= 2 && uniform; ++dx)
                    uniform = want.isCovered(x + dx, y + dy) == drawn;
            if (!uniform)
                continue;
            ++c.compared;
            const QColor a = got.pixelColor(x, y), b = want.image.pixelColor(x, y);
            // A probe mismatches if any single channel differs by more than the tolerance.
            if (std::abs(a.red() - b.red()) > tolerance || std::abs(a.green() - b.green()) > tolerance ||
                std::abs(a.blue() - b.blue()) > tolerance)
                ++c.mismatched;
            // lit counts drawn probes whose brightest channel in `got` is above 24.
            if (drawn && std::max({a.red(), a.green(), a.blue()}) > 24)
                ++c.lit;
        }
    return c;
}

double changedShare(const QImage &a, const QImage &b, int by)
{
    int changed = 0, all = 0;
    // Every third pixel of a is sampled, at the same positions in b.
    for (int y = 0; y < a.height(); y += 3)
        for (int x = 0; x < a.width(); x += 3, ++all) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            if (std::max({std::abs(p.red() - q.red()), std::abs(p.green() - q.green()),
                          std::abs(p.blue() - q.blue())}) > by)
                ++changed;
        }
    // An empty image gives 0 instead of dividing by zero.
    return all ? double(changed) / all : 0;
}

}  // namespace fishref
