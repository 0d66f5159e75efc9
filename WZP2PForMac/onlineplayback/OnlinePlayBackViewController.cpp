/*
 * Owns the remote playback page. A PageView's own show and hide drive viewWillAppear and
 * viewWillDisappear. The helpers for search, playback, download and password change each get a
 * reference back to the page. Camera events reach a single OnlinePageDelegate; the blocks
 * installed by setUpBlocks copy what they need and post tasks to the main thread through poster(),
 * and those tasks run only while life_ lives. On appearing, the page builds its columns and
 * subscribes to activity notices. On disappearing, it stops the current playback, clears its views
 * after the hide, removes the blocks and parks camera video views in the hidden parking_ widget.
 */
#include "WZP2PForMac/onlineplayback/OnlinePlayBackViewController.h"

#include "WZP2PForMac/database/DataBase.h"
#include "WZP2PForMac/onlineplayback/OnlineDownload.h"
#include "WZP2PForMac/onlineplayback/OnlinePageDelegate.h"
#include "WZP2PForMac/onlineplayback/OnlinePasswordChange.h"
#include "WZP2PForMac/onlineplayback/OnlinePlayBackControlBarView.h"
#include "WZP2PForMac/onlineplayback/OnlinePlayBackShowImageView.h"
#include "WZP2PForMac/onlineplayback/OnlinePlayback.h"
#include "WZP2PForMac/onlineplayback/OnlineSearch.h"
#include "WZP2PForMac/shell/GeneralSetsSingleClass.h"
#include "WZP2PForMac/shell/MessageWindowHost.h"
#include "WZP2PForMac/shell/UserDefaultsKeys.h"
#include "WzP2PSDK/control/MyDefCamera.h"
#include "WzP2PSDK/control/WzPlaybackRecords.h"
#include "WzP2PSDK/metalview/WzSubMTKView.h"
#include "base/ByteStream.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/UserDefaults.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QHideEvent>
#include <QShowEvent>

// The page's own view: its showing and hiding (not the window system's)
// announce the page's appearing and disappearing, as the shell's calls do;
// its size lays the columns out.
class OnlinePlayBackViewController::PageView : public QWidget {
public:
    PageView(OnlinePlayBackViewController &page, QWidget *parent) : QWidget(parent), page_(page)
    {
        setObjectName(QStringLiteral("OnlinePlayBackViewController"));
    }

protected:
    void showEvent(QShowEvent *e) override
    {
        QWidget::showEvent(e);
        // Spontaneous events come from the window system and are ignored; only the page's own show
        // and hide count as appearing and disappearing.
        if (!e->spontaneous())
            page_.viewWillAppear();
    }
    void hideEvent(QHideEvent *e) override
    {
        QWidget::hideEvent(e);
        if (!e->spontaneous())
            page_.viewWillDisappear();
    }
    void resizeEvent(QResizeEvent *e) override
    {
        QWidget::resizeEvent(e);
        // The columns are laid out again at every size change.
        page_.layoutColumns();
    }
    // A right-click the record list passed on, or one beside it.
    void contextMenuEvent(QContextMenuEvent *e) override
    {
        // The event is accepted so it does not travel on to the parent.
        page_.rightMouseDown(e->globalPos());
        e->accept();
    }

private:
    OnlinePlayBackViewController &page_;
};

namespace {

// True for any of the four list-query reply codes.
bool isListCode(uint32_t code)
{
    return code == WZ_P2P_PB_QUERY_START || code == WZ_P2P_PB_QUERY_START_EXT || code == WZ_P2P_PB_QUERY_START_NEW ||
           code == WZ_P2P_PB_QUERY_START_NODST;
}

bool isControlCode(uint32_t code)
{
    return code == WZ_P2P_PB_PLAY_CONTROL || code == WZ_P2P_PB_PLAY_CONTROL_EXT ||
           code == WZ_P2P_PB_PLAY_CONTROL_ONLINE;
}

// The status word of a control reply is read at byte 12, so a reply needs at least 16 bytes to
// count as done.
constexpr size_t kStatusWordAt = 12;

bool isPasswordChangeCode(uint32_t code)
{
    return code == WZ_P2P_SET_USER_PARAM_EXT || code == WZ_P2P_SET_USER_PARAM;
}

// Null when the camera is gone or is not a MyDefCamera.
std::shared_ptr<MyDefCamera> clientCamera(const std::weak_ptr<WzCamera> &weak)
{
    return std::dynamic_pointer_cast<MyDefCamera>(weak.lock());
}

}  // namespace

// parking_ has no parent and is hidden, so video views moved into it stay alive and invisible.
OnlinePlayBackViewController::OnlinePlayBackViewController(QWidget *parent, wz::UserDefaults &defaults, DataBase *store)
    : parking_(new QWidget), defaults_(defaults), store_(store), view_(new PageView(*this, parent)),
      messageHost_(new MessageWindowHost(view_)), listModel_(std::make_unique<OnlineRecordListModel>()),
      delegate_(std::make_shared<OnlinePageDelegate>()), search_(std::make_unique<OnlineSearch>(*this)),
      playback_(std::make_unique<OnlinePlayback>(*this)), download_(std::make_unique<OnlineDownload>(*this)),
      passwordChange_(std::make_unique<OnlinePasswordChange>(*this))
{
    parking_->hide();
    viewDidLoad();
}

OnlinePlayBackViewController::~OnlinePlayBackViewController()
{
    // life_ goes first, so tasks already posted through poster() or the notification handlers do
    // nothing.
    life_.reset();
    // The delegate stops forwarding before it is unregistered from every searched camera and from
    // the current one.
    delegate_->setBlocks(nullptr);
    for (const auto &camera : searchedArr_)
        stopListeningTo(camera);
    if (wzCamera_)
        stopListeningTo(wzCamera_);
    for (auto token : observers_)
        wz::NotificationCenter::defaultCenter().removeObserver(token);
    // The page's views go first: the parked video views must not be deleted twice.
    QList<QPointer<QWidget>> views;
    // The children are held as QPointers, so one deleted along with another is skipped by
    // clearViews.
    if (view_)
        for (QObject *child : view_->children())
            if (auto *w = qobject_cast<QWidget *>(child))
                views << w;
    clearViews(views);
    delete view_.data();
    // parking_ goes last, after clearViews has moved every video view into it.
    delete parking_;
}

QWidget *OnlinePlayBackViewController::pageView() { return view_; }

// The returned function may be called from any thread. It queues the task with dispatchMain, and
// the task runs only if the page's life_ still exists then. The const_cast lets a const page hand
// out tasks that change it.
std::function<void(OnlinePlayBackViewController::PageTask)> OnlinePlayBackViewController::poster() const
{
    std::weak_ptr<int> life = life_;
    auto *page = const_cast<OnlinePlayBackViewController *>(this);
    return [life, page](PageTask task) {
        wz::dispatchMain([life, page, task = std::move(task)] {
            if (life.lock())
                task(*page);
        });
    };
}

QList<std::shared_ptr<MyDefCamera>> OnlinePlayBackViewController::storeCameras() const
{
    // Without a store the list is empty.
    return store_ ? store_->cameras_QmrSet().snapshot() : QList<std::shared_ptr<MyDefCamera>>();
}

QList<std::shared_ptr<DevItem>> OnlinePlayBackViewController::storedDevices() const
{
    QList<std::shared_ptr<DevItem>> out;
    if (store_)
        for (const QVariantMap &row : store_->showAllJustTheDeviceItem())
            out << DevItem::initWithNSDictionary(row);
    return out;
}

void OnlinePlayBackViewController::listenTo(const std::shared_ptr<MyDefCamera> &camera)
{
    // The same delegate is registered with every camera; a null camera is ignored.
    if (camera)
        camera->registerIOSessionDelegate(delegate_);
}

void OnlinePlayBackViewController::stopListeningTo(const std::shared_ptr<MyDefCamera> &camera)
{
    if (camera)
        camera->unregisterIOSessionDelegate(delegate_.get());
}

// ------------------------------------------------------------ life

void OnlinePlayBackViewController::viewDidLoad()
{
    view_->setAutoFillBackground(true);
    QPalette p = view_->palette();
    p.setColor(QPalette::Window, Qt::black);
    view_->setPalette(p);
    // Each run's playback volume starts at the volume saved at launch.
    defaults_.setFloat(defaults_.floatForKey(wz::keys::kSystemVoiceNumber), wz::keys::kOnlinePlayVoiceNumber);
}

void OnlinePlayBackViewController::viewWillAppear()
{
    // The guard makes repeated show events harmless; viewWillDisappear clears it again.
    if (appeared_)
        return;
    appeared_ = true;
    canRightMouseDown_ = true;
    // While the application is miniaturized the views are not rebuilt; only the flags and the
    // observers are restored.
    if (!GeneralSetsSingleClass::shareGeneralSetsSingleClass().isInMiniaturizeState()) {
        searchedArr_.clear();
        getDatasFirstTime();
        setUpLeftTotalViews();
        setUpLeftViews();
        setUpCloseShowLeftViewsButton();
        setUpRightTotalViews();
        setUpRightViews();
        layoutColumns();
        nowIsInTHeActive_ = true;
        pausedForBackground_ = false;
        playback_->resetForAppearance();
        // The blocks are installed last, after the views and the playback state they feed are set
        // up.
        setUpBlocks();
    }
    // Observers are added once per appearance; viewWillDisappear removes them, so the next
    // appearance subscribes again.
    if (observers_.empty()) {
        auto &center = wz::NotificationCenter::defaultCenter();
        std::weak_ptr<int> life = life_;
        // The handler is wrapped so it runs only while life_ lives.
        auto on = [this, life](void (OnlinePlayBackViewController::*handler)()) {
            return [this, life, handler](const wz::Notification &) {
                if (life.lock())
                    (this->*handler)();
            };
        };
        observers_.push_back(center.addObserver(QStringLiteral("DidChangeOcclusionState"), [](const wz::Notification &) {}));
        observers_.push_back(center.addObserver(QStringLiteral("WillBecomeActive"),
                                                on(&OnlinePlayBackViewController::resumePlayLocalPlayForBecomeActive)));
        observers_.push_back(center.addObserver(QStringLiteral("WillResignActive"),
                                                on(&OnlinePlayBackViewController::pauseLocalPlayForIntoBackGround)));
    }
}

void OnlinePlayBackViewController::viewWillDisappear()
{
    if (!appeared_)
        return;
    appeared_ = false;
    if (!GeneralSetsSingleClass::shareGeneralSetsSingleClass().isInMiniaturizeState()) {
        // The page's current playback is stopped before its views are cleared.
        if (wzCamera_)
            stopNowDevicePlayBack();
        playback_->setIsDealingTheDoubleClickPlayBack(false);
        // The views of this appearance go once the hide has been handled.
        QList<QPointer<QWidget>> views;
        for (QObject *child : view_->children())
            if (auto *w = qobject_cast<QWidget *>(child))
                views << w;
        postToPage([views](OnlinePlayBackViewController &page) { page.clearViews(views); });
        deleteBlocks();
    }
    // Pictures the live view or this page still draw let the frame bridge go.
    for (const auto &camera : storeCameras()) {
        // For each camera that had a playback view, both close flags are set, its video view is
        // parked and the flag is cleared, so the next appearance attaches it again.
        if (!camera->onlinePlayBackHasSetImgView)
            continue;
        camera->isCloseOnlinePlayBack = true;
        camera->isCloseOnlinePlay = true;
        detachVideoView(camera);
        camera->onlinePlayBackHasSetImgView = false;
    }
    // Observers are removed even while miniaturized.
    for (auto token : observers_)
        wz::NotificationCenter::defaultCenter().removeObserver(token);
    observers_.clear();
}

void OnlinePlayBackViewController::clearViews(const QList<QPointer<QWidget>> &views)
{
    // The table loses its model and right-click delegate before its widgets are deleted.
    if (tableV_) {
        tableV_->setModel(nullptr);
        tableV_->setMouseRightDelegate(nullptr);
    }
    for (const QPointer<QWidget> &w : views) {
        if (!w)
            continue;
        // Video views are moved to parking_ before the widget holding them is deleted, so they are
        // not deleted with it.
        for (WzSubMTKView *video : w->findChildren<WzSubMTKView *>()) {
            video->hide();
            video->setParent(parking_);
        }
        delete w.data();
    }
}

void OnlinePlayBackViewController::detachVideoView(const std::shared_ptr<MyDefCamera> &camera)
{
    if (WzSubMTKView *video = camera ? camera->onlinePlayBcak_mwzsubmtkview : nullptr) {
        video->hide();
        video->setParent(parking_);
    }
}

// Each appearance starts with an empty record list.
void OnlinePlayBackViewController::getDatasFirstTime() { listModel_->setItems({}); }

// ------------------------------------------------------------ the hand-back

void OnlinePlayBackViewController::setAllCameraIfIsOnLinePlayingBack()
{
    for (const auto &camera : storeCameras())
        camera->isOnLinePlayingBack = false;
}

void OnlinePlayBackViewController::startAllDevicesLiveShow()
{
    // A live-show camera whose UID matches a searched camera is added to the store's online search
    // set. The list is iterated over a copy, and searchedArr_ is emptied afterwards.
    if (store_) {
        for (const auto &live : store_->LiveShowCameras_QmrSet().snapshot())
            for (const auto &searched : QList(searchedArr_))
                if (searched->uid() == live->uid())
                    store_->onlineSearchArr_QmrSet().addObjectForItemArrayObject(live);
    }
    searchedArr_.clear();
}

void OnlinePlayBackViewController::stopNowDevicePlayBack()
{
    // The order is: stop playback, clear the download candidate, stop listening, then drop the
    // camera.
    playback_->stopNowDeivcePlayBackAndIsNeedToCleanList(false, true);
    download_->clearCandidate();
    if (wzCamera_)
        stopListeningTo(wzCamera_);
    wzCamera_.reset();
}

void OnlinePlayBackViewController::releaseSearchedCamera(const QString &uid)
{
    // Only the first camera with that UID is removed and unregistered.
    for (int i = 0; i < searchedArr_.size(); ++i) {
        if (searchedArr_[i]->uid() != uid)
            continue;
        const auto camera = searchedArr_.takeAt(i);
        stopListeningTo(camera);
        return;
    }
}

// ------------------------------------------------------------ the application's activity

void OnlinePlayBackViewController::pauseLocalPlayForIntoBackGround()
{
    nowIsInTHeActive_ = false;
    // The page pauses only a playback that is running, unpaused and not already paused by it;
    // pausedForBackground_ records its own pause so resuming undoes only that.
    if (playback_->isPlaying() && !playback_->isPaused() && !pausedForBackground_) {
        playback_->pause();
        // Decoding is switched off while inactive and back on in
        // resumePlayLocalPlayForBecomeActive.
        if (wzCamera_)
            wzCamera_->SetDecode_Ing(0);
        pausedForBackground_ = true;
    }
}

void OnlinePlayBackViewController::resumePlayLocalPlayForBecomeActive()
{
    nowIsInTHeActive_ = true;
    if (wzCamera_)
        wzCamera_->SetDecode_Ing(1);
    // When the playback reports startPlayInBackGround, pause is called once and that mark is
    // cleared instead of resuming.
    if (playback_->startPlayInBackGround()) {
        playback_->pause();
        playback_->clearStartPlayInBackGround();
    } else if (pausedForBackground_ && playback_->isPlaying() && !playback_->isPaused()) {
        // Pause toggles on the camera: resume only what the resignation paused.
        playback_->pause();
    }
    // The mark is cleared on every activation, whichever branch ran.
    pausedForBackground_ = false;
}

// ------------------------------------------------------------ notices

void OnlinePlayBackViewController::showNoticeForWrongWithNoticeString(const QString &text)
{
    messageHost_->showNoticeForWrongWithNoticeString(text);
}

void OnlinePlayBackViewController::showLongLongNoticeForWrongWithNoticeString(const QString &text)
{
    messageHost_->showLongLongNoticeForWrongWithNoticeString(text);
}

void OnlinePlayBackViewController::showLongWarningForWrongWithNoticeString(const QString &text)
{
    // The warning's OK leads to clickToChangePassword.
    messageHost_->showLongWarningForWrongWithNoticeString(text, [this] { clickToChangePassword(); });
}

// ------------------------------------------------------------ the camera's reports

void OnlinePlayBackViewController::setUpBlocks()
{
    // Each call builds a fresh set of blocks and hands it to the delegate, replacing any earlier
    // set.
    auto blocks = std::make_shared<OnlinePageDelegate::Blocks>();
    const auto post = poster();
    // Only copies are captured: the UID and the parsed values; the data pointer is never kept.
    blocks->recIOCtrlBlock = [post](WzCamera *camera, int code, const uint8_t *data, int size, int status) {
        const QString uid = camera->uid();
        const uint32_t c = uint32_t(code);
        if (isListCode(c)) {
            // Parsed here, while the bytes live; a short or refused packet is dropped.
            if (auto packet = ListResp::parse(data, size, status))
                post([uid, packet = *packet](OnlinePlayBackViewController &page) {
                    page.search().onListPacket(uid, packet);
                });
        } else if (isControlCode(c)) {
            const bool failed = status < 0;
            // Done needs a non-negative status, at least 16 bytes, data present and a status word
            // of 1. A 12-byte reply with status 0 is posted as neither failed nor done.
            const bool done = !failed && size >= int(kStatusWordAt + 4) && data &&
                              wz::rl32(data + kStatusWordAt) == 1;
            post([failed, done](OnlinePlayBackViewController &page) { page.playback().onControlReply(failed, done); });
        } else if (isPasswordChangeCode(c)) {
            post([uid, size, status](OnlinePlayBackViewController &page) {
                page.passwordChange().onReply(uid, size, status);
            });
        } else if (c == WZ_P2P_START_LIVE) {
            // A START_LIVE reply releases the searched camera with that UID.
            post([uid](OnlinePlayBackViewController &page) { page.releaseSearchedCamera(uid); });
        }
    };
    blocks->recCallBackVideoBlock = [post](const std::shared_ptr<WzCamera> &camera, const CVPixelBufferRef &buffer,
                                           int, int) {
        auto *cam = dynamic_cast<MyDefCamera *>(camera.get());
        // One picture per camera on its way to the screen; newer ones are dropped.
        bool idle = false;
        // compare_exchange_strong turns mDisplay from false to true, claiming the camera's one
        // slot; if a picture is already pending, mDisplay is true and this frame is dropped.
        if (!cam || !cam->isInOnlinePlayBack || !cam->mDisplay.compare_exchange_strong(idle, true))
            return;
        std::weak_ptr<WzCamera> weak = camera;
        // The flag is shared by the drawing task and the check queued after it.
        auto drawn = std::make_shared<bool>(false);
        post([weak, buffer, drawn](OnlinePlayBackViewController &page) {
            if (auto c = clientCamera(weak)) {
                *drawn = true;
                page.playback().drawFrame(c, buffer);
            }
        });
        // A page gone before drawing must not hold the camera's pictures up.
        wz::dispatchMain([weak, drawn] {
            if (!*drawn)
                if (auto c = clientCamera(weak))
                    c->mDisplay = false;
        });
    };
    blocks->recPlayStateBlock = [post](WzCamera *camera, int state, int, int) {
        // weak_from_this keeps the posted task from holding the camera alive.
        std::weak_ptr<WzCamera> weak = camera->weak_from_this();
        post([weak, state](OnlinePlayBackViewController &page) {
            if (auto c = clientCamera(weak))
                page.playback().onPlayState(c, state);
        });
    };
    blocks->recPlayUTCBlock = [post](WzCamera *, int time) {
        post([time](OnlinePlayBackViewController &page) { page.playback().onPlayTime(uint32_t(time)); });
    };
    blocks->recSessionStateBlock = [post](WzCamera *camera, int state) {
        std::weak_ptr<WzCamera> weak = camera->weak_from_this();
        post([weak, state](OnlinePlayBackViewController &page) {
            if (auto c = clientCamera(weak))
                page.onSessionState(c, state);
        });
    };
    blocks->recDownloadStateBlock = [post](WzCamera *camera, int total, int curSize, int state,
                                           const std::string &path) {
        const QString uid = camera->uid();
        // The path is turned into a QString with QFile::decodeName.
        const QString file = QFile::decodeName(QByteArray::fromStdString(path));
        post([uid, total, curSize, state, file](OnlinePlayBackViewController &page) {
            // Download reports count only for the page's current camera.
            if (page.wzCamera() && page.wzCamera()->uid() == uid)
                page.download().onDownloadState(total, curSize, state, file);
        });
    };
    delegate_->setBlocks(std::move(blocks));
}

void OnlinePlayBackViewController::deleteBlocks() { delegate_->setBlocks(nullptr); }

void OnlinePlayBackViewController::onSessionState(const std::shared_ptr<MyDefCamera> &camera, int state)
{
    if (state == WZ_CONNECT_STATE_OFFLINE && wzCamera_)
        wzCamera_->isCloseOnlinePlayBack = true;
    // Only the page's own camera downloads.
    if (wzCamera_ && camera->uid() == wzCamera_->uid())
        download_->onSessionState(state);
    // Offline and a lost session both count as a lost session for the search; the camera also
    // leaves the searched list, but only while right-clicks are off.
    if (state == WZ_CONNECT_STATE_OFFLINE || state == WZ_CONNECT_STATE_SESSION_LOST) {
        search_->onSessionLost(camera->uid());
        if (!canRightMouseDown_)
            releaseSearchedCamera(camera->uid());
    }
}
