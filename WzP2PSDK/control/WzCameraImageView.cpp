// The image-view display path of the OpenGL build: the camera's image view,
// its display step and the dormant grid-view binding. Without a path (the
// newer build) the operations do nothing.
#include <QRectF>

#include "WzP2PSDK/control/WzCamera.h"
#include "WzP2PSDK/imageview/WzImageViewPath.h"
#include "WzP2PSDK/imageview/WzOlderLog.h"

void WzCamera::SetImgview(QWidget *parent)
{
    if (m_showImg)
        m_showImg->SetImgview(parent);
}

void WzCamera::SetImgviewFrame(const QRectF &frame)
{
    if (m_showImg)
        m_showImg->SetImgviewFrame(frame);
}

void WzCamera::RemImgview()
{
    if (m_showImg)
        m_showImg->RemImgview();
}

QObject *WzCamera::monitor() const
{
    return m_showImg ? m_showImg->monitor() : nullptr;
}

void WzCamera::setMonitor(QObject *view)
{
    if (m_showImg)
        m_showImg->setMonitor(view);
}

void WzCamera::setMonitor(QObject *view, int)
{
    setMonitor(view);
    WZ_OLDER_LOG(QStringLiteral("monitor:%1 bound:%2 uid:%3")
                     .arg(quintptr(view), 0, 16)
                     .arg(quintptr(monitor()), 0, 16)
                     .arg(uid_));
}

void WzCamera::setMonitor(QObject *view, int unused, int, int, float, float, float, float, float, float)
{
    setMonitor(view, unused);
}

void WzCamera::showInImageView(WzThread &t, const std::function<void()> &before, const std::function<void()> &after)
{
    const auto &path = m_showImg;
    if (!path)
        return;
    // The step re-tests on the main thread what a stop or a disable issued
    // there just before it would have changed.
    path->runDisplayStep([&t] { return t.isRunning(); }, [&] {
        if (!path->hasImgview() || !t.isRunning() || !Decode_Ing)
            return;
        if (before)
            before();
        path->showPicture([this](int w, int h) { return snapshotRgb(2, w, h); });
        if (after)
            after();
    });
}

void WzCamera::releaseImageView()
{
    if (m_showImg)
        m_showImg->releaseDisplayStep();
}
