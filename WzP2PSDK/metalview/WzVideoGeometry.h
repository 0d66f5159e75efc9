#pragma once
// Geometry of the video views. Frames are given as the pages compute them:
// points with the origin at the bottom-left of the parent view. Only
// WzAppKitRectToQt turns them into Qt's top-left widget geometry.
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>

// The picture fit of one video window: where its video view sits inside a
// host of `host` size. With `keepProportions` (auto size) the picture keeps
// videoWidth : videoHeight, as large as fits, centred; otherwise it fills the
// host. Every value is truncated toward zero, as the views take whole points.
// A video size not known yet (0) fills the host.
QRectF WzVideoFitFrame(const QSizeF &host, int videoWidth, int videoHeight, bool keepProportions);

// A frame with the origin at the parent's bottom-left, to Qt geometry in a
// parent `parentHeight` high.
QRect WzAppKitRectToQt(const QRectF &frame, qreal parentHeight);

// The drawing viewport in framebuffer pixels, with the origin at the
// framebuffer's bottom-left as OpenGL takes it. `viewport` is the view's
// size in points; with `retina` it is scaled by the screen's
// `devicePixelRatio` (doubled on the usual Retina screen). The viewport keeps
// to the top-left corner of a `framebuffer` of another size.
QRect WzDrawViewport(const QSize &viewport, bool retina, qreal devicePixelRatio, const QSize &framebuffer);
