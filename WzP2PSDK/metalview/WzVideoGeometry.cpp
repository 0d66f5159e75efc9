/*
 * Places video pictures: fits one in a host, flips bottom-left frames to Qt's top-left geometry,
 * and sizes the OpenGL viewport in framebuffer pixels.
 */
#include "WzP2PSDK/metalview/WzVideoGeometry.h"

#include <cmath>

QRectF WzVideoFitFrame(const QSizeF &host, int videoWidth, int videoHeight, bool keepProportions)
{
    double x = 0, y = 0, w = host.width(), h = host.height();
    if (keepProportions && videoWidth > 0 && videoHeight > 0 && host.width() > 0 && host.height() > 0) {
        const double vw = videoWidth, vh = videoHeight;
        // Comparing aspect ratios picks the side that binds: host 400x300 with video 1920x1080
        // gives 400x225 at y 37 (37.5 truncated).
        if (vw / vh > host.width() / host.height()) {  // the video is wider than the host
            w = host.width();
            h = vh / vw * host.width();
        } else {
            h = host.height();
            w = vw / vh * host.height();
        }
        x = (host.width() - w) * 0.5;
        y = (host.height() - h) * 0.5;
    }
    return QRectF(std::trunc(x), std::trunc(y), std::trunc(w), std::trunc(h));
}

QRect WzAppKitRectToQt(const QRectF &frame, qreal parentHeight)
{
    return QRect(qRound(frame.x()), qRound(parentHeight - frame.y() - frame.height()), qRound(frame.width()),
                 qRound(frame.height()));
}

QRect WzDrawViewport(const QSize &viewport, bool retina, qreal devicePixelRatio, const QSize &framebuffer)
{
    const qreal scale = retina && devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    const int w = int(viewport.width() * scale);
    const int h = int(viewport.height() * scale);
    // The y offset pins the viewport to the framebuffer's top: 300x200 points at ratio 2 in an
    // 800x600 framebuffer gives (0, 200, 600, 400).
    return QRect(0, framebuffer.height() - h, w, h);
}
