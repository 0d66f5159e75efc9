// The image-view display path of the OpenGL build for the local file
// player: its one image view, the display step and the grid-view binding.
// Without a path (the newer build) the operations do nothing.
#include <QRectF>

#include "WzP2PSDK/imageview/WzImageViewPath.h"
#include "WzP2PSDK/imageview/WzOlderLog.h"
#include "WzP2PSDK/tools/player/WzPlayer.h"

void WzPlayer::SetImgview(QWidget *parent)
{
    if (m_showImg)
        m_showImg->SetImgview(parent);
}

void WzPlayer::SetImgviewFrame(const QRectF &frame)
{
    if (m_showImg)
        m_showImg->SetImgviewFrame(frame);
}

void WzPlayer::RemImgview()
{
    if (m_showImg)
        m_showImg->RemImgview();
}

QObject *WzPlayer::monitor() const
{
    return m_showImg ? m_showImg->monitor() : nullptr;
}

void WzPlayer::setMonitor(QObject *view)
{
    if (m_showImg)
        m_showImg->setMonitor(view);
}

void WzPlayer::SetImgmonitor(QObject *view)
{
    if (!monitor())
        setMonitor(view);
    WZ_OLDER_LOG(QStringLiteral("monitor bound:%1").arg(quintptr(monitor()), 0, 16));
}

void WzPlayer::showInImageView(Worker &w)
{
    const auto &path = m_showImg;
    path->runDisplayStep([&w] { return w.isRunning(); }, [&] {
        if (!path->hasImgview() || !w.isRunning() || Decode_Ing == 0)
            return;
        path->showPicture([this](int width, int height) { return getSnapshot_EXT(2, width, height); });
    });
}
