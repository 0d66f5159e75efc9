#pragma once
// How the live page holds its cameras: connecting the stored cameras, its
// observers on each camera (session states, replies and play states, copied
// on the camera's thread and handled on the main thread), placing a camera's
// video view in a window, the frame hand-off, and restarting the cameras a
// settings page or remote playback had. Main thread.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <memory>

#include "WZP2PForMac/database/DevItem.h"

class LiveFrameHandoff;
class LiveOlderPage;
class LiveShowSingleView;
class LiveShowViewController;
class MyDefCamera;
class QWidget;
class WzSubMTKView;

class LiveCameraLinks {
public:
    explicit LiveCameraLinks(LiveShowViewController &page);
    ~LiveCameraLinks();

    void addAllNeedConnectToSingleArrayAndConnect();
    void connectAllCameras();
    void connectAllOffLineCameras();
    void connectAllOffLineCamerasByKeyAdd();
    void refrenshTheInfosOfDevItem(DevItem &item);
    // Installs the page's observers on each camera (once per camera object).
    void setAllCamerasBlocksAndMutableArr(const QList<std::shared_ptr<MyDefCamera>> &cameras);
    void setUpEveryTimeBlocks();
    void deleteEveryTimeBlocks();
    // The page as a delegate of the camera (its frames reach the hand-off).
    void registerPage(const std::shared_ptr<MyDefCamera> &camera);
    void unregisterPage(const std::shared_ptr<MyDefCamera> &camera);

    void setPlayImgViewWithCameraAndSingleView(const std::shared_ptr<MyDefCamera> &camera, LiveShowSingleView *window);
    void setPlayImgViewWithCameraAndLiveShowImgView(const std::shared_ptr<MyDefCamera> &camera, QWidget *host);
    // Takes the camera's video view out of its host (queued by the callers).
    void removeVideoView(const std::shared_ptr<MyDefCamera> &camera);
    WzSubMTKView *videoViewOf(const MyDefCamera &camera) const;

    void startPlayAllChangedPwdCameras();
    void startPlayAllOnlineSearchedCameras();

    const std::shared_ptr<LiveFrameHandoff> &handoff() const { return handoff_; }
    // The OpenGL build's page follows its cameras with the older handlers
    // (null in the newer build).
    LiveOlderPage *older() const { return older_.get(); }

private:
    struct Tokens {
        std::weak_ptr<MyDefCamera> camera;
        int sessionState = 0, replies = 0, playState = 0;
    };
    void connectCamera(const std::shared_ptr<MyDefCamera> &camera);
    WzSubMTKView *ensureVideoView(const std::shared_ptr<MyDefCamera> &camera, QWidget *host);
    // A borrowed or changed-password camera back in its window, or only its
    // stream restarted when no window shows it.
    void restartInItsWindow(const std::shared_ptr<MyDefCamera> &camera);
    void showHiddenHost(const std::shared_ptr<MyDefCamera> &camera);
    // The OpenGL build: the camera's image view in the host, at `frame`.
    void placeImageView(const std::shared_ptr<MyDefCamera> &camera, QWidget *host, const QRectF &frame);

    LiveShowViewController &page_;
    std::shared_ptr<LiveFrameHandoff> handoff_;
    std::unique_ptr<LiveOlderPage> older_;
    QHash<const MyDefCamera *, Tokens> observed_;
    QHash<const MyDefCamera *, QPointer<WzSubMTKView>> videoViews_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
