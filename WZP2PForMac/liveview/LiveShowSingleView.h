#pragma once
// One window of the live grid: the host of a camera's video view, a 20-point
// status bar with the device's name and four icons (talk, listen, alarm,
// record), a centre text and the selection border. The grid creates, moves
// and sizes it; the page places a camera in it and writes its texts and
// icons. Its double click is reported through leftMouseDoubleClickBlock.
#include <QLabel>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class MyDefCamera;
class WzSubMTKView;

namespace wz::liveview {

// An image view that remembers the name of the image it shows.
class ImageLabel : public QLabel {
    Q_OBJECT
public:
    explicit ImageLabel(QWidget *parent = nullptr);
    void setImageNamed(const QString &name);
    const QString &imageName() const { return imageName_; }

private:
    QString imageName_;
};

}  // namespace wz::liveview

class LiveShowSingleView : public QWidget {
    Q_OBJECT
public:
    using DoubleClickBlock = std::function<void(LiveShowSingleView *window)>;

    // Row 0 is the bottom row, column 0 the left column of the creation grid;
    // `frame` is in the grid's points (origin bottom-left).
    LiveShowSingleView(int rowNum, int columnNum, const QRectF &frame, int numStyle, bool unfold,
                       bool showStatusBar, QWidget *parent = nullptr);

    static int getTheInsertNumIntoLiveShowWithPicNumMod(int style, int row, int column);

    int rowNum() const { return rowNum_; }
    int columnNum() const { return columnNum_; }
    int postionIndexNum() const { return postionIndexNum_; }

    // The camera shown, or null. setCamera restores the live camera's icons
    // (queued to the main thread); it never sets an icon back to idle.
    std::shared_ptr<MyDefCamera> camera() const;
    void setCamera(std::shared_ptr<MyDefCamera> camera);

    std::atomic<bool> isNeedLiveShow{false};
    bool isSelected() const { return isSelected_; }
    void setIsSelected(bool selected);
    DoubleClickBlock leftMouseDoubleClickBlock;

    QWidget *liveShowImgV() const { return liveShowImgV_; }
    wz::liveview::ImageLabel *topBarV() const { return topBarV_; }
    QLabel *devUIDLabel() const { return devUIDLabel_; }
    wz::liveview::ImageLabel *micPhoneImgV() const { return micPhoneImgV_; }
    wz::liveview::ImageLabel *monitorImgV() const { return monitorImgV_; }
    wz::liveview::ImageLabel *alertImgV() const { return alertImgV_; }
    wz::liveview::ImageLabel *recordImgV() const { return recordImgV_; }
    QLabel *midShowLabel() const { return midShowLabel_; }

    // The status bar and the host, switched together (the camera's video is
    // fitted into the new host).
    void showOrHideStatusBarWithShowStatusBar(bool show);
    void changeLiveShowImgVShapeWithShowStatusBar(bool show);
    void showOrHideTopBarWithShowStatusBar(bool show);
    bool statusBarShown() const { return statusBarShown_; }
    // The window's frame in the grid's points (origin bottom-left).
    void setFrame(const QRectF &frame);
    QRectF frame() const { return frame_; }

    // The centre text and the status-bar name, on the main thread (queued
    // from any thread); an empty name leaves the name as it was.
    void setShowLabelWithStr(const QString &text, const QString &name);
    // Talk and listen icons from the camera (idle without one).
    void checkStatusOfItemTalkAndMonitor();
    // The four icons idle.
    void resetStatusIcons();

    // A press in the window with its click count: 2 reports a double click.
    // Returns whether the press was taken.
    bool mouseDown(int clickCount);

    // The camera's video view placed in the host at `videoFrame` (host
    // points, origin bottom-left); the view keeps its bottom on the host's.
    static void placeVideoView(WzSubMTKView *view, QWidget *host, const QRectF &videoFrame);
    // The camera's video fitted into the host by the camera's fit setting.
    void fitCameraVideo();

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void layoutBar();

    const int rowNum_, columnNum_, postionIndexNum_;
    mutable std::mutex cameraLock_;
    std::shared_ptr<MyDefCamera> camera_;
    bool isSelected_ = false;
    bool statusBarShown_ = true;
    QRectF frame_;
    QRectF hostFrame_;
    QWidget *liveShowImgV_ = nullptr;
    wz::liveview::ImageLabel *topBarV_ = nullptr;
    QLabel *devUIDLabel_ = nullptr;
    wz::liveview::ImageLabel *endCap_ = nullptr;
    wz::liveview::ImageLabel *micPhoneImgV_ = nullptr;
    wz::liveview::ImageLabel *monitorImgV_ = nullptr;
    wz::liveview::ImageLabel *alertImgV_ = nullptr;
    wz::liveview::ImageLabel *recordImgV_ = nullptr;
    QLabel *midShowLabel_ = nullptr;
    QWidget *border_ = nullptr;  // the selection border, above the video
};
