#pragma once
// The fish-eye view's dewarping meshes. For each display mode: the mesh over
// the lens circle, the matrices and uniforms its vertex stage takes, and the
// screens the window is split into, all computed from the dewarping state;
// and the motion that eases the view toward its targets on each redraw.
// Plain data without GL: the view uploads and draws what this gives.
//
// The lens is taken as an equidistant 180-degree fish-eye: a direction at
// angle phi from the optical axis lands at phi / 90 degrees of the circle's
// radius from its centre. Directions are in the lens frame: x to the
// picture's right, y to its top, the optical axis along -z.
//
//   circle (4)      the lens's hemisphere seen by a camera on the axis,
//                   1/lager^2 behind its centre: 1.0 shows the whole circle,
//                   about 3 a view of part of the lens from near the centre,
//                   and past 4.8 the view narrows; angleX tilts, angleZ
//                   turns, offsetY shifts; screen 4 is four views with the
//                   per-screen angles.
//   wall (2)        the hemisphere of a wall-mounted lens, its rows opened
//                   to full width as `percent` unfolds to 1, seen from
//                   2.52/lager in front; angleX/angleY (plus the chosen
//                   area's offsets) turn the camera.
//   bowl (3)        the hemisphere unfolding into a cylinder as `percent`
//                   goes to 1, seen from inside, lager from the band's
//                   middle (upside down for a negative distance); angleX
//                   tilts it, angleZ turns it about its axis.
//   cylinder (1)    panorama of a ceiling lens: one strip of the whole
//                   turn, or two of half a turn each on screen 1, at a
//                   distance of 0.4; a larger distance shows more, smaller,
//                   and a negative one turns the picture over, for a lens
//                   looking up. The middle row looks angleX from the
//                   horizon and offsetY moves the picture up the screen; a
//                   strip faces angleY plus its angleY_Four, clockwise from
//                   the lens picture's top as seen from the ceiling.
//   new wall (5)    panorama of a wall lens's 180 degrees, or four 45-degree
//                   views on screen 4; angleX tilts the band from the
//                   horizon and offsetY lifts it by its share of the band's
//                   half height. It takes its width from the distance (the
//                   four views' 45 degrees at 3.15), a larger distance
//                   showing less, as where a double click zooms into an
//                   area.
// Each screen's presets show in its picture.
#include <QMatrix4x4>
#include <QRect>

#include <cstdint>
#include <vector>

#include "glviews/WzFishEyeState.h"

namespace wz::fisheye {

// The lens circle in texture pixels, and the texture's size.
struct Lens {
    float cx = 0, cy = 0, r = 0;
    int width = 0, height = 0;
};
// The circle set on the state, or the largest one centred in the picture
// when none is set.
Lens lensFor(const WzFishEyeState &s, int width, int height);

struct Vertex {
    float x, y, z, s, t;
};

// One draw of one screen: the cell it fills (bottom-left origin, pixels),
// the viewport (a panorama's reaches past its cell; the cell clips it), and
// what the program takes.
struct Draw {
    QRect cell, viewport;
    float showMode = 0;
    QMatrix4x4 mvp, projection;
    float percent = 0, radius = 1, modey = 0, cylinderTwo = 1, circleFour = 1;
    float bowlToCylinder = 0, bowlToCylinderNo = 1;
    bool depthTest = false;
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;  // triangles
};

// The draws of each display mode on `screen` for a view of viewW x viewH
// pixels (the mesh renderers of the circle, cylinder, wall, bowl to
// cylinder and new wall modes).
std::vector<Draw> circleDraws(const WzFishEyeState &s, int screen, const Lens &lens, int viewW, int viewH);
std::vector<Draw> cylinderDraws(const WzFishEyeState &s, int screen, const Lens &lens, int viewW, int viewH);
std::vector<Draw> wallDraws(const WzFishEyeState &s, int screen, const Lens &lens, int viewW, int viewH);
std::vector<Draw> bowlDraws(const WzFishEyeState &s, int screen, const Lens &lens, int viewW, int viewH);
std::vector<Draw> newWallDraws(const WzFishEyeState &s, int screen, const Lens &lens, int viewW, int viewH);

// Moves the state toward its targets on each redraw: the zoom distance and
// tilt ease toward TargetLager and TargetAngleX once new targets are given
// (each time a rule sets bMoveThePoint, which stays set, or a changed
// target); the wall and bowl modes unfold `percent` from 0 to 1 when they
// are entered; the cruise turns the view.
class Motion {
public:
    void advance(WzFishEyeState &s, double seconds);
    // Nothing moves any more (no target pending, unfolded, no cruise).
    bool settled(const WzFishEyeState &s) const;

private:
    float seenTargetLager_ = 0, seenTargetAngleX_ = 0, seenMode_ = 0;
    unsigned seenTargetsGiven_ = 0;
    bool movingLager_ = false, movingAngle_ = false;
    float sweep_ = 1;  // direction of the wall's cruise
};

}  // namespace wz::fisheye
