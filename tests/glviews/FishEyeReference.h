#pragma once
// A CPU reference of the fish-eye view's dewarping, written apart from the
// view's own mesh code: it builds each mode's mesh and matrices from the
// view's documented rules (WzFishEyeMesh.h), runs the vertex stage's
// formulas on them, rasterises the triangles the way OpenGL does (clipping
// at w = 0, perspective-correct texture coordinates, per-cell depth test)
// and samples the picture's planes with the program's conversion.
#include <QColor>
#include <QImage>

#include <cstdint>
#include <vector>

#include "glviews/WzFishEyeState.h"

namespace fishref {

// A YuvFrameBuffer: Y, then V, then U.
struct Picture {
    std::vector<uint8_t> yuv;
    int w = 0, h = 0;
};

// The program's colour at texture point (s, t): each plane sampled
// bilinearly with clamped edges, then Y + 1.13983 V and the rest.
QColor colourAt(const Picture &p, double s, double t);

// What the view should show for the state: the picture (top row first) and,
// per pixel, whether any fragment was drawn there.
struct Frame {
    QImage image;
    std::vector<uint8_t> covered;  // bottom-left origin, row by row
    bool isCovered(int x, int yFromTop) const
    {
        return covered[size_t((image.height() - 1 - yFromTop) * image.width() + x)] != 0;
    }
};
Frame render(const WzFishEyeState &s, const Picture &picture, int w, int h);

// Probes on a grid whose 5 x 5 surroundings are all drawn or all undrawn in
// the reference (so an edge a pixel away does not count), compared channel
// by channel.
struct Comparison {
    int compared = 0, mismatched = 0, lit = 0;  // lit: drawn and not black in `got`
};
Comparison compare(const QImage &got, const Frame &want, int tolerance);
// The share of probes where two pictures differ by more than `by`.
double changedShare(const QImage &a, const QImage &b, int by);

}  // namespace fishref
