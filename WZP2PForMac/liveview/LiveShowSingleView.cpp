/*
 * Builds and lays out one live-grid window: a black host widget for the camera's video, an image
 * status bar with the device name and four icons, a centred wrapping text label, and a
 * mouse-transparent border overlay kept above the rest. Frames are held in the grid's
 * bottom-left-origin points and turned into Qt geometry through wz::geo. Each resize re-derives
 * the host from the status-bar setting, lays out the bar again and raises the border. The shown
 * camera sits behind a mutex so camera() can be read from any thread, while text and icon changes
 * are posted to the main thread through onMain.
 */
#include "WZP2PForMac/liveview/LiveShowSingleView.h"

#include "WZP2PForMac/liveview/LiveArt.h"
#include "WZP2PForMac/liveview/LiveGridGeometry.h"
#include "WZP2PForMac/liveview/LiveTotalView.h"
#include "WZP2PForMac/shell/Geometry.h"
#include "WZP2PForMac/shell/ShellStyle.h"
#include "WzP2PSDK/control/MyDefCamera.h"
#include "WzP2PSDK/imageview/WzImageViewPath.h"
#include "WzP2PSDK/metalview/WzSubMTKView.h"
#include "WzP2PSDK/metalview/WzVideoGeometry.h"
#include "platform/foundation/Dispatch.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace wz::liveview {

ImageLabel::ImageLabel(QWidget *parent) : QLabel(parent) {
    setScaledContents(true);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// An unchanged name returns early, so repeated state refreshes do not reload the pixmap, and
// imageName() always reports what is on screen.
void ImageLabel::setImageNamed(const QString &name) {
    if (name == imageName_) return;
    imageName_ = name;
    setPixmap(wz::liveart::imageNamed(name));
}

namespace {

// The selection border, drawn above the video.
class BorderOverlay : public QWidget {
public:
    explicit BorderOverlay(QWidget *parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }
    void setSelected(bool s) {
        selected_ = s;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The outline is magenta when selected and grey-blue otherwise. It is inset by half a
        // point so the one-point pen lands on pixel centres and is not clipped at the widget's
        // edges.
        p.setPen(QPen(selected_ ? QColor(Qt::magenta) : QColor(81, 117, 141), 1));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3.5, 3.5);
    }

private:
    bool selected_ = false;
};

}  // namespace
}  // namespace wz::liveview

using wz::liveview::ImageLabel;

namespace {

constexpr double kBarHeight = wz::livegrid::kStatusBarHeight;

// Runs on the main thread: at once there, queued from elsewhere.
void onMain(QWidget *w, std::function<void()> f) {
    // QPointer turns null when the widget is destroyed, so a step queued for a window that is
    // deleted before the step runs is dropped instead of touching the freed window.
    QPointer<QWidget> weak(w);
    wz::dispatchMain([weak, f = std::move(f)] {
        if (weak) f();
    });
}

}  // namespace

LiveShowSingleView::LiveShowSingleView(int rowNum, int columnNum, const QRectF &frame, int numStyle, bool unfold,
                                       bool showStatusBar, QWidget *parent)
    : QWidget(parent),
      rowNum_(rowNum),
      columnNum_(columnNum),
      postionIndexNum_(getTheInsertNumIntoLiveShowWithPicNumMod(numStyle, rowNum, columnNum)),
      statusBarShown_(showStatusBar) {
    (void)unfold;  // the page's left-panel state changes nothing here
    setAttribute(Qt::WA_TransparentForMouseEvents);  // the grid takes every click
    liveShowImgV_ = new QWidget(this);
    liveShowImgV_->setAutoFillBackground(true);
    QPalette pal = liveShowImgV_->palette();
    pal.setColor(QPalette::Window, Qt::black);
    liveShowImgV_->setPalette(pal);

    topBarV_ = new ImageLabel(this);
    topBarV_->setImageNamed(QStringLiteral("singelTipBar"));
    devUIDLabel_ = new QLabel(wz::shell::localizedString("无视频"), topBarV_);
    devUIDLabel_->setTextFormat(Qt::PlainText);
    devUIDLabel_->setFont(wz::shell::systemFont(12));
    devUIDLabel_->setStyleSheet(QStringLiteral("color: rgb(0,255,0); background: transparent;"));
    devUIDLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    endCap_ = new ImageLabel(topBarV_);
    endCap_->setImageNamed(QStringLiteral("half_singelTipBar"));
    micPhoneImgV_ = new ImageLabel(topBarV_);
    monitorImgV_ = new ImageLabel(topBarV_);
    alertImgV_ = new ImageLabel(topBarV_);
    recordImgV_ = new ImageLabel(topBarV_);
    resetStatusIcons();
    topBarV_->setVisible(showStatusBar);

    midShowLabel_ = new QLabel(this);
    midShowLabel_->setTextFormat(Qt::PlainText);
    midShowLabel_->setFont(wz::shell::systemFont(12, true));
    midShowLabel_->setStyleSheet(QStringLiteral("color: rgb(0,255,0); background: transparent;"));
    midShowLabel_->setAlignment(Qt::AlignCenter);
    midShowLabel_->setWordWrap(true);

    border_ = new wz::liveview::BorderOverlay(this);
    setFrame(frame);
}

int LiveShowSingleView::getTheInsertNumIntoLiveShowWithPicNumMod(int style, int row, int column) {
    return wz::livegrid::windowNumber(style, row, column, LiveTotalView::layoutNumbering());
}

std::shared_ptr<MyDefCamera> LiveShowSingleView::camera() const {
    std::lock_guard<std::mutex> g(cameraLock_);
    return camera_;
}

void LiveShowSingleView::setCamera(std::shared_ptr<MyDefCamera> camera) {
    {
        std::lock_guard<std::mutex> g(cameraLock_);
        camera_ = camera;
    }
    // The camera is stored in every case. The icons and isNeedLiveShow change only for a camera
    // marked both live and now showing. A null camera clears the window's camera but leaves its
    // icons as they were.
    if (!camera || !camera->isLiveShow || !camera->isNowLiveShow) return;
    isNeedLiveShow = true;
    onMain(this, [this, camera] {
        if (camera->isTalking) micPhoneImgV_->setImageNamed(QStringLiteral("talk_Sel"));
        if (camera->isListening) monitorImgV_->setImageNamed(QStringLiteral("voiceClose_sel"));
        if (camera->isRecording) recordImgV_->setImageNamed(QStringLiteral("videoRec_sel"));
        // A recording that was to be kept across a restart becomes a running recording here. The
        // flag is consumed once and the record icon is shown as active.
        if (camera->isNeedToKeepCameraToRecordVideo) {
            camera->isRecording = true;
            camera->isNeedToKeepCameraToRecordVideo = false;
            recordImgV_->setImageNamed(QStringLiteral("videoRec_sel"));
        }
    });
}

void LiveShowSingleView::setIsSelected(bool selected) {
    isSelected_ = selected;
    // border_ is always the BorderOverlay made in the constructor, which is what this cast relies
    // on.
    static_cast<wz::liveview::BorderOverlay *>(border_)->setSelected(selected);
}

void LiveShowSingleView::setFrame(const QRectF &frame) {
    frame_ = frame;
    // With a parent, the frame goes through the bottom-left-to-Qt conversion into the parent's
    // coordinates. Without a parent, only the size can be applied.
    if (parentWidget()) wz::geo::setFrame(this, frame);
    else resize(int(frame.width()), int(frame.height()));
    changeLiveShowImgVShapeWithShowStatusBar(statusBarShown_);
}

void LiveShowSingleView::changeLiveShowImgVShapeWithShowStatusBar(bool show) {
    // hostFrame_ is in window points. toQt flips it against the window height before it is rounded
    // to pixels.
    hostFrame_ = wz::livegrid::hostFrame(frame_.size(), show);
    liveShowImgV_->setGeometry(wz::geo::toPixels(wz::geo::toQt(hostFrame_, frame_.height())));
}

void LiveShowSingleView::showOrHideTopBarWithShowStatusBar(bool show) { topBarV_->setVisible(show); }

void LiveShowSingleView::showOrHideStatusBarWithShowStatusBar(bool show) {
    statusBarShown_ = show;
    changeLiveShowImgVShapeWithShowStatusBar(show);
    showOrHideTopBarWithShowStatusBar(show);
    fitCameraVideo();
}

void LiveShowSingleView::placeVideoView(WzSubMTKView *view, QWidget *host, const QRectF &videoFrame) {
    if (!view || !host) return;
    // AppKit keeps a subview on its parent's bottom edge; Qt keeps it on the
    // top one, so the view is re-anchored to the host at every placement.
    view->setGeometry(host->rect());
    // After the view is sized to the host, its own image frame takes the fitted video rectangle
    // within the host.
    view->SetImgviewFrame(videoFrame);
}

void LiveShowSingleView::fitCameraVideo() {
    const std::shared_ptr<MyDefCamera> cam = camera();
    if (!cam) return;
    // The fit uses the camera's reported video width and height and its auto-size setting, read
    // atomically, and fits them into the host's size.
    const QRectF video = WzVideoFitFrame(hostFrame_.size(), int(cam->u32VideoWidth.load()),
                                         int(cam->u32VideoHeight.load()), cam->isAutoSizeModel);
    // A camera drawing through an image-view path is resized only when that path's view lies in
    // this window's host; in that case the subview below is never touched. Otherwise the subview
    // is placed only when this host is its parent, so a window never moves a view another window
    // holds.
    if (const auto &path = cam->imageViewPath()) {
        if (path->isImgviewIn(liveShowImgV_)) cam->SetImgviewFrame(video);
        return;
    }
    if (!cam->mwzsubmtkview) return;
    if (cam->mwzsubmtkview->parentWidget() == liveShowImgV_) placeVideoView(cam->mwzsubmtkview, liveShowImgV_, video);
}

void LiveShowSingleView::setShowLabelWithStr(const QString &text, const QString &name) {
    // The lambda captures copies of both strings, so callers on other threads may pass
    // temporaries.
    onMain(this, [this, text, name] {
        midShowLabel_->setText(text.isEmpty() ? QString() : text);
        if (!name.isEmpty()) devUIDLabel_->setText(name);
    });
}

void LiveShowSingleView::checkStatusOfItemTalkAndMonitor() {
    const std::shared_ptr<MyDefCamera> cam = camera();
    micPhoneImgV_->setImageNamed(cam && cam->isTalking ? QStringLiteral("talk_Sel") : QStringLiteral("talk_nor"));
    monitorImgV_->setImageNamed(cam && cam->isListening ? QStringLiteral("voiceClose_sel")
                                                        : QStringLiteral("voiceClose_nor"));
}

void LiveShowSingleView::resetStatusIcons() {
    micPhoneImgV_->setImageNamed(QStringLiteral("talk_nor"));
    monitorImgV_->setImageNamed(QStringLiteral("voiceClose_nor"));
    alertImgV_->setImageNamed(QStringLiteral("alarm_nor"));
    recordImgV_->setImageNamed(QStringLiteral("videoRec_nor"));
}

bool LiveShowSingleView::mouseDown(int clickCount) {
    // Single clicks are not taken, which leaves them to the grid. A double click calls the block
    // if one is set, and is reported as taken even when none is set.
    if (clickCount != 2) return false;
    if (leftMouseDoubleClickBlock) leftMouseDoubleClickBlock(this);
    return true;
}

void LiveShowSingleView::resizeEvent(QResizeEvent *e) {
    QWidget::resizeEvent(e);
    changeLiveShowImgVShapeWithShowStatusBar(statusBarShown_);
    layoutBar();
    // The border is resized to the whole window and raised on every resize, so it stays above any
    // video view added to the host since the last resize.
    border_->setGeometry(rect());
    border_->raise();
}

void LiveShowSingleView::layoutBar() {
    const int w = width();
    // The bar sits one pixel below the window's top edge, spans the full width and is kBarHeight
    // high.
    topBarV_->setGeometry(0, 1, w, int(kBarHeight));
    devUIDLabel_->setGeometry(10, 0, qMax(0, w - 10), int(kBarHeight));
    // Spans measured from the bar's right edge: [from, to) points left of it.
    const auto span = [w](QWidget *v, int from, int to, int top, int height) {
        v->setGeometry(w - from, top, from - to, height);
    };
    // For example, in a window 200 wide the end cap covers x 119–200. Talk covers 119–138, listen
    // 138–157, alarm 157–176 and record 176–195, each 19 wide, leaving a 5-point right margin.
    span(endCap_, 81, 0, 0, int(kBarHeight));
    span(micPhoneImgV_, 81, 62, 1, 18);
    span(monitorImgV_, 62, 43, 1, 18);
    span(alertImgV_, 43, 24, 1, 18);
    span(recordImgV_, 24, 5, 1, 18);
    // The centre text is 50 points high, centred vertically, with 10-point side margins. It is
    // raised so it stays above the host and its video.
    midShowLabel_->setGeometry(10, (height() - 50) / 2, qMax(0, w - 20), 50);
    midShowLabel_->raise();
}
