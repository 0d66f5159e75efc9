// The image-view display path of the OpenGL build: the camera's image view,
// its display step and the dormant grid-view binding. Without a path (the
// newer build) the operations do nothing.
#include <QRectF>

#include "WzP2PSDK/control/WzCameraLive.h"

#include "WzP2PSDK/control/WzCamera.h"
#include "WzP2PSDK/control/WzStreamState.h"
#include "WzP2PSDK/imageview/WzImageViewPath.h"
#include "WzP2PSDK/imageview/WzOlderLog.h"

void WzCameraLive::SetImgview(QWidget *parent)
{
    if (m_showImg)
        m_showImg->SetImgview(parent);
}

void WzCameraLive::SetImgviewFrame(const QRectF &frame)
{
    if (m_showImg)
        m_showImg->SetImgviewFrame(frame);
}

void WzCameraLive::RemImgview()
{
    if (m_showImg)
        m_showImg->RemImgview();
}

QObject *WzCameraLive::monitor() const
{
    return m_showImg ? m_showImg->monitor() : nullptr;
}

void WzCameraLive::setMonitor(QObject *view)
{
    if (m_showImg)
        m_showImg->setMonitor(view);
}

void WzCameraLive::setMonitor(QObject *view, int)
{
    setMonitor(view);
    WZ_OLDER_LOG(QStringLiteral("monitor:%1 bound:%2 uid:%3")
                     .arg(quintptr(view), 0, 16)
                     .arg(quintptr(monitor()), 0, 16)
                     .arg(camera_.uid()));
}

void WzCameraLive::showInImageView(WzThread &t, const std::function<void()> &before, const std::function<void()> &after)
{
    const auto &path = m_showImg;
    if (!path)
        return;
    // The step re-tests on the main thread what a stop or a disable issued
    // there just before it would have changed.
    path->runDisplayStep([&t] { return t.isRunning(); }, [&] {
        if (!path->hasImgview() || !t.isRunning() || !stream_.Decode_Ing)
            return;
        if (before)
            before();
        path->showPicture([this](int w, int h) { return snapshotRgb(2, w, h, PictureFor::display); });
        path->pictureShown();
        if (after)
            after();
    });
}

void WzCameraLive::releaseImageView()
{
    if (m_showImg)
        m_showImg->releaseDisplayStep();
}
