/*
 * Drives the local playback page. The constructor builds a black page view and five parts (list,
 * start, state, area and full screen) and wires the view's show, hide, resize and right-click
 * hooks to the controller. It then runs viewDidLoad to build the left search pane, the pane toggle
 * button and the right area. Most public methods forward to one part, while the controller owns
 * views_, the defaults and the database. viewWillAppear and viewWillDisappear act once per
 * visibility change; unless the app is miniaturized, they refill or empty the page and stop
 * players, and each renews the application observers.
 */
#include "WZP2PForMac/localplayback/LocalPlayBackViewController.h"

#include "WZP2PForMac/database/DataBase.h"
#include "WZP2PForMac/localplayback/LocalPlayArt.h"
#include "WZP2PForMac/localplayback/LocalPlayAreaPart.h"
#include "WZP2PForMac/localplayback/LocalPlayBackControlBarView.h"
#include "WZP2PForMac/localplayback/LocalPlayBackShowImageView.h"
#include "WZP2PForMac/localplayback/LocalPlayFullScreenPart.h"
#include "WZP2PForMac/localplayback/LocalPlayListPart.h"
#include "WZP2PForMac/localplayback/LocalPlayStartPart.h"
#include "WZP2PForMac/localplayback/LocalPlayStatePart.h"
#include "WZP2PForMac/localplayback/LocalSearchBottomView.h"
#include "WZP2PForMac/localplayback/LocalVideoPlayBackView.h"
#include "WZP2PForMac/shell/AddProgressView.h"
#include "WZP2PForMac/shell/AppDelegate.h"
#include "WZP2PForMac/shell/CustomTableView.h"
#include "WZP2PForMac/shell/GeneralSetsSingleClass.h"
#include "WZP2PForMac/shell/Geometry.h"
#include "WZP2PForMac/shell/MessageWindowHost.h"
#include "WZP2PForMac/shell/ShellStyle.h"
#include "WZP2PForMac/shell/UserDefaultsKeys.h"
#include "WzP2PSDK/tools/player/WzPlayer.h"
#include "platform/foundation/UserDefaults.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QPushButton>

using namespace wz::localplay;

namespace {

// The page's own view: it tells the page when it is about to be shown or
// hidden by the main window (not when the window itself is minimised), lays
// the page out when resized, and takes the right clicks its children pass on.
class LocalPlayPageView : public QWidget {
public:
    explicit LocalPlayPageView(QWidget *parent) : QWidget(parent) {}
    std::function<void()> willAppear, willDisappear, relayout;
    std::function<void(const QPoint &)> rightMouseDown;

protected:
    void showEvent(QShowEvent *e) override {
        // Spontaneous show and hide events come from the window system, such as minimising, so
        // only the main window's own show and hide reach the page.
        if (!e->spontaneous() && willAppear) willAppear();
        QWidget::showEvent(e);
    }
    void hideEvent(QHideEvent *e) override {
        if (!e->spontaneous() && willDisappear) willDisappear();
        QWidget::hideEvent(e);
    }
    void resizeEvent(QResizeEvent *e) override {
        QWidget::resizeEvent(e);
        if (relayout) relayout();
    }
    void contextMenuEvent(QContextMenuEvent *e) override {
        if (rightMouseDown) rightMouseDown(e->globalPos());
        // Accepted, so the right click stops here and goes no further up.
        e->accept();
    }
};

DevItemList storedDevices(DataBase *db) {
    DevItemList items;
    // Without a database, the device list is empty.
    if (!db) return items;
    for (const QVariantMap &row : db->showAllJustTheDeviceItem()) items.append(DevItem::initWithNSDictionary(row));
    return items;
}

void paintBlack(QWidget *w) {
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, Qt::black);
    w->setPalette(pal);
}

}  // namespace

LocalPlayBackViewController::LocalPlayBackViewController(QWidget *parent, wz::UserDefaults &defaults, DataBase *db,
                                                         std::shared_ptr<wzplayer::WzPlayerClock> playerClock)
    : defaults_(defaults), db_(db), playerClock_(std::move(playerClock)) {
    auto *view = new LocalPlayPageView(parent);
    view->setObjectName(QStringLiteral("LocalPlayBackViewController"));
    views_.view = view;
    messageHost_ = new MessageWindowHost(view);
    // The parts take the controller by reference; they are made before the hooks and viewDidLoad,
    // which both call into them.
    list_ = std::make_unique<LocalPlayListPart>(*this);
    start_ = std::make_unique<LocalPlayStartPart>(*this);
    state_ = std::make_unique<LocalPlayStatePart>(*this);
    area_ = std::make_unique<LocalPlayAreaPart>(*this);
    fullScreen_ = std::make_unique<LocalPlayFullScreenPart>(*this);
    view->willAppear = [this] { viewWillAppear(); };
    view->willDisappear = [this] { viewWillDisappear(); };
    view->relayout = [this] { layoutPage(); };
    view->rightMouseDown = [this](const QPoint &at) { rightMouseDown(at); };
    // Runs only after every part exists, since set-up forwards to list_ and area_.
    viewDidLoad();
}

LocalPlayBackViewController::~LocalPlayBackViewController() {
    // Observers are removed first, so no notification reaches a controller being destroyed.
    observeApplication(false);
    state_->clearBlocks();
    if (QWidget *view = views_.view) {
        auto *page = static_cast<LocalPlayPageView *>(view);
        // Hooks are cleared before the view is deleted, so hide or resize events during teardown
        // do not call back into this controller.
        page->willAppear = page->willDisappear = page->relayout = nullptr;
        page->rightMouseDown = nullptr;
        list_->removeLeftViewsSubViews();
        // The grid stops its players and waits for their threads as it goes.
        delete view;
    }
}

QWidget *LocalPlayBackViewController::pageView() { return views_.view; }

// Notices attach to the top-level window that holds the page.
QWidget *LocalPlayBackViewController::noticeView() const { return views_.view->window(); }

// ---- set-up and the page's life -----------------------------------------------------

void LocalPlayBackViewController::viewDidLoad() {
    paintBlack(views_.view);
    // The output volume saved at launch; before the first launch has saved
    // one, the volume as it is (an absent value would start muted).
    const float volume = defaults_.objectForKey(wz::keys::kSystemVoiceNumber).isValid()
                             ? defaults_.floatForKey(wz::keys::kSystemVoiceNumber)
                             : GetAndSetSystemVoice::getSystemVolume();
    // The local playback volume is reset from that value on every load.
    defaults_.setFloat(volume, wz::keys::kLocalPlayVoiceNumber);
    setUpLeftTotalViews();
    setUpCloseShowLeftViewsButton();
    setUpRightTotalViews();
    setUpRightViews();
    // layoutPage returns at once until setUpRightViews has made rightV, so this call is the first
    // full layout.
    layoutPage();
}

void LocalPlayBackViewController::viewWillAppear() {
    // Repeated shows are ignored until a disappear clears appeared_.
    if (appeared_) return;
    appeared_ = true;
    // While the app is in its miniaturize state, the page's lists and pane stay as they are; only
    // the observers are renewed.
    if (!GeneralSetsSingleClass::shareGeneralSetsSingleClass().isInMiniaturizeState()) {
        views_.bottomV->setDevItemArr(storedDevices(db_));
        views_.bottomV->becomeOrigialState();
        setUpLeftViews();
        // The speed returns to the first item without calling the page's speed block.
        views_.localPlayBackContBarV->speedPopBtn()->setCurrentIndex(0);
        views_.closeShowLeftVHidden = false;
        // closeShowLeftVHidden false with the button checked is the shown state that
        // clickToCloseOrShowLeftTotalV expects.
        views_.closeShowLeftV_Btn->setChecked(true);
        showLeftTotalView();
        setUpBlock();
    }
    observeApplication(true);
}

void LocalPlayBackViewController::viewWillDisappear() {
    if (!appeared_) return;
    appeared_ = false;
    if (!GeneralSetsSingleClass::shareGeneralSetsSingleClass().isInMiniaturizeState()) {
        AddProgressView::deleteProgressViewIsCanTouch(noticeView(), false);
        list_->emptyLists();
        // Pending starts are cancelled before the stop, and this stop also closes the voice
        // (true).
        start_->cancelPendingStart();
        stopAllLocalVideoPlayAndCloseTheVoice(true);
        LocalPlayBackControlBarView *bar = views_.localPlayBackContBarV;
        // Queued, the bar reset runs on a later turn of the event loop, after this method returns.
        // The sound flag true with the closed icon matches the bar's starting state.
        QMetaObject::invokeMethod(
            bar,
            [bar] {
                bar->setPlayImage(QStringLiteral("playPlay"));
                bar->setTimeText(QStringLiteral("00:00:00/00:00:00"));
                bar->setSoundButton(true, QStringLiteral("barV_Voice_close"));
            },
            Qt::QueuedConnection);
        removeLeftViewsSubViews();
        // Each tile goes back to automatic sizing for the next visit.
        for (LocalPlayBackShowImageView *tile : localVideoPlayBackV()->allLiveShowV_Arr()) tile->isAutoAdjust = true;
        state_->clearBlocks();
    }
    // Runs whether or not the app is miniaturized, so a hidden page stops receiving application
    // notifications.
    observeApplication(false);
}

void LocalPlayBackViewController::observeApplication(bool observe) {
    auto &center = wz::NotificationCenter::defaultCenter();
    // All earlier tokens are removed first, so repeated calls with true never register twice, and
    // false leaves none.
    for (auto token : observers_) center.removeObserver(token);
    observers_.clear();
    if (!observe) return;
    observers_.push_back(center.addObserver(QStringLiteral("DidChangeOcclusionState"),
                                            [this](const wz::Notification &) { appDidChangeOcclusionState(); }));
    observers_.push_back(center.addObserver(QStringLiteral("WillBecomeActive"),
                                            [this](const wz::Notification &) { appWillBecomeActive(); }));
    observers_.push_back(center.addObserver(QStringLiteral("WillResignActive"),
                                            [this](const wz::Notification &) { appWillResignActive(); }));
}

namespace {

// The players of the tiles playing and not paused by the user.
template <typename F>
void forEachRunningPlayer(LocalVideoPlayBackView *grid, F f) {
    for (LocalPlayBackShowImageView *tile : grid->allLiveShowV_Arr()) {
        // Tiles paused by the user are skipped, so resuming after the app becomes active does not
        // restart them; a tile without a player is skipped too.
        if (!tile->isPlaying || tile->isPaused) continue;
        if (const std::shared_ptr<WzPlayer> player = grid->playerOfIndex(tile->idexNum())) f(*player);
    }
}

}  // namespace

void LocalPlayBackViewController::pauseLocalPlayForIntoBackGround() {
    forEachRunningPlayer(localVideoPlayBackV(), [](WzPlayer &p) { p.PlayLocal_pause(); });
}

void LocalPlayBackViewController::resumePlayLocalPlayForBecomeActive() {
    forEachRunningPlayer(localVideoPlayBackV(), [](WzPlayer &p) { p.PlayLocal_Resume(); });
}

// ---- the left pane -----------------------------------------------------------------

void LocalPlayBackViewController::setUpLeftTotalViews() {
    using wz::shell::localizedString;
    const QStringList kinds{localizedString("全部录像"), localizedString("手动录像"), localizedString("下载录像")};
    views_.bottomV =
        new LocalSearchBottomView(QRectF(0, 0, kLeftPaneWidth, kSearchPanelHeight), kinds, storedDevices(db_), views_.view);
    // The search block checks this guard, so a search requested after the controller is gone does
    // nothing.
    QPointer<QObject> weak(this);
    views_.bottomV->setClickToSearchBlock(
        [this, weak](const QString &day, const QString &start, const QString &end, int64_t kind, int64_t device) {
            if (weak) list_->search(day, start, end, kind, device);
        });
    views_.leftV = new QWidget(views_.view);
    views_.leftV->setObjectName(QStringLiteral("leftV"));
    paintBlack(views_.leftV);
    views_.constraints.leftVShown = true;
}

void LocalPlayBackViewController::setUpLeftViews() {
    list_->setUpLeftViews();
    // Laid out again because layoutPage fits tableV, when there is one, to leftV.
    layoutPage();
}

void LocalPlayBackViewController::removeLeftViewsSubViews() { list_->removeLeftViewsSubViews(); }

void LocalPlayBackViewController::setUpCloseShowLeftViewsButton() {
    auto *button = new QPushButton(views_.view);
    button->setObjectName(QStringLiteral("closeShowLeftV_Btn"));
    button->setFlat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    QIcon icon;
    icon.addPixmap(imageNamed(QStringLiteral("closeShowLeftV_Btn_open")), QIcon::Normal, QIcon::Off);
    icon.addPixmap(imageNamed(QStringLiteral("closeShowLeftV_Btn_close")), QIcon::Normal, QIcon::On);
    button->setIcon(icon);
    button->setCheckable(true);
    button->setChecked(true);
    connect(button, &QPushButton::clicked, this, [this] { clickToCloseOrShowLeftTotalV(); });
    views_.closeShowLeftV_Btn = button;
    views_.constraints.closeShowWide = true;
}

void LocalPlayBackViewController::clickToCloseOrShowLeftTotalV() {
    // The flag says whether the pane is hidden now. For example, false hides the pane, unchecks
    // the button and sets the flag to true; the next click shows the pane again.
    const bool show = views_.closeShowLeftVHidden;
    if (show) showLeftTotalView();
    else hideLeftTotalView();
    views_.closeShowLeftV_Btn->setChecked(show);
    views_.closeShowLeftVHidden = !show;
}

void LocalPlayBackViewController::hideLeftTotalView() {
    views_.leftV->hide();
    // A zero pane width goes to pageFrames; layoutPage hides the search panel whenever its frame
    // comes back with no width.
    views_.bottomVWidth = 0;
    layoutPage();
}

void LocalPlayBackViewController::showLeftTotalView() {
    views_.leftV->show();
    views_.bottomVWidth = kLeftPaneWidth;
    layoutPage();
}

void LocalPlayBackViewController::layoutPage() {
    QWidget *view = views_.view;
    // Nothing is laid out until the right area exists.
    if (!view || !views_.rightV) return;
    const PageFrames f = pageFrames(QSizeF(view->size()), views_.constraints, views_.bottomVWidth);
    wz::geo::setFrame(views_.leftV, f.leftV);
    wz::geo::setFrame(views_.bottomV, f.bottomV);
    views_.bottomV->setVisible(f.bottomV.width() > 0);
    wz::geo::setFrame(views_.closeShowLeftV_Btn, f.closeBtn);
    views_.closeShowLeftV_Btn->setIconSize(views_.closeShowLeftV_Btn->size());
    wz::geo::setFrame(views_.rightV, f.rightV);
    wz::geo::setFrame(views_.localPlayBackContBarV, f.bar);
    if (views_.tableV) views_.tableV->setGeometry(views_.leftV->rect());
    // Creates the grid on first use.
    LocalVideoPlayBackView *grid = localVideoPlayBackV();
    wz::geo::setFrame(views_.border_localVideoPlayBackV, f.grid);
    wz::geo::setFrame(grid, f.grid);
    // Border first, then the grid, so the grid ends up above its border frame.
    views_.border_localVideoPlayBackV->raise();
    grid->raise();
}

void LocalPlayBackViewController::showNoticeForWrongWithNoticeString(const QString &text) {
    // A short notice still open gives way to the new one.
    if (MessageWindowController *open = messageHost_->window(MessageWindowKind::TipOfDevManage)) open->close();
    messageHost_->showNoticeForWrongWithNoticeString(text);
}

void LocalPlayBackViewController::showLongLongNoticeForWrongWithNoticeString(const QString &text) {
    messageHost_->showLongLongNoticeForWrongWithNoticeString(text);
}

void LocalPlayBackViewController::rightMouseDown(const QPoint &globalPos) { list_->rightMouseDown(globalPos); }

void LocalPlayBackViewController::openFolderWithFilePath(const QString &path) { list_->openFolderWithFilePath(path); }

const std::vector<std::shared_ptr<LocalVideoItem>> &LocalPlayBackViewController::localVideoArr() const {
    return list_->localVideoArr();
}

const QStringList &LocalPlayBackViewController::realVideoArr() const { return list_->realVideoArr(); }

bool LocalPlayBackViewController::isInSearchState() const { return list_->isInSearchState(); }

// ---- starting, players and the bar -------------------------------------------------------

void LocalPlayBackViewController::tableViewDoubleClick(int row) { start_->tableViewDoubleClick(row); }

void LocalPlayBackViewController::startPlayLocalVideoWithLocalVideoItem(const std::shared_ptr<LocalVideoItem> &item,
                                                                        const QString &path) {
    start_->startPlayLocalVideoWithLocalVideoItem(item, path);
}

bool LocalPlayBackViewController::nowIsDealingDoubleClick() const { return state_->nowIsDealingDoubleClick(); }

void LocalPlayBackViewController::setUpBlock() { state_->setUpBlock(); }

void LocalPlayBackViewController::checkTheStatesForLocalBarV() { state_->checkTheStatesForLocalBarV(); }

void LocalPlayBackViewController::stopJustOneLocalVideoPlay() { state_->stopJustOneLocalVideoPlay(); }

void LocalPlayBackViewController::stopAllLocalVideoPlay() { stopAllLocalVideoPlayAndCloseTheVoice(false); }

void LocalPlayBackViewController::stopAllLocalVideoPlayAndCloseTheVoice(bool closeVoice) {
    state_->stopAllLocalVideoPlayAndCloseTheVoice(closeVoice);
}

void LocalPlayBackViewController::stopThePlayBackWithWzplayer(const std::shared_ptr<WzPlayer> &player) {
    // The player is turned into its tile index before the state part stops it.
    state_->stopThePlayBackWithWzplayer(localVideoPlayBackV()->indexOfPlayer(player.get()));
}

// ---- right area ------------------------------------------------------------------------

void LocalPlayBackViewController::setUpRightTotalViews() { area_->setUpRightTotalViews(); }

void LocalPlayBackViewController::setUpRightViews() { area_->setUpRightViews(); }

LocalVideoPlayBackView *LocalPlayBackViewController::localVideoPlayBackV() {
    // Made by the area part the first time any caller asks for the grid.
    if (!views_.localVideoPlayBackV) area_->makeGrid();
    return views_.localVideoPlayBackV;
}

void LocalPlayBackViewController::autoSizeForJustOneLocalVideoPlay() { area_->autoSizeForJustOneLocalVideoPlay(); }

// ---- full screen and snapshot ----------------------------------------------------------

bool LocalPlayBackViewController::isDealingFullScreenBlock() const { return fullScreen_->isDealingFullScreenBlock; }

void LocalPlayBackViewController::setIsDealingFullScreenBlock(bool v) { fullScreen_->isDealingFullScreenBlock = v; }

bool LocalPlayBackViewController::isFullScreenItemState() const { return fullScreen_->isFullScreenItemState; }

void LocalPlayBackViewController::setIsFullScreenItemState(bool v) { fullScreen_->isFullScreenItemState = v; }

// Replaces the full-screen part's request; an empty function leaves it with none.
void LocalPlayBackViewController::setClickTheItemFullScreen(std::function<void()> request) {
    fullScreen_->clickTheItemFullScreen = std::move(request);
}

void LocalPlayBackViewController::showOrHideViewsOfLiveShowForFullScreenIsShow(bool show) {
    fullScreen_->showOrHideViewsOfLiveShowForFullScreenIsShow(show);
}

void LocalPlayBackViewController::resToFullScreenIsBecomeToFullScreen(bool become) {
    fullScreen_->resToFullScreenIsBecomeToFullScreen(become);
}

void LocalPlayBackViewController::showTheOrignalStateForListOutlineVAndCloseShowLeftVBtn() {
    fullScreen_->showTheOrignalStateForListOutlineVAndCloseShowLeftVBtn();
}

void LocalPlayBackViewController::clickFullScreenForLocalVideoPlay() { fullScreen_->clickFullScreenForLocalVideoPlay(); }

void LocalPlayBackViewController::takePhoto() { fullScreen_->takePhoto(); }

QString LocalPlayBackViewController::getTheTakePhotoSavePicturePath() {
    return fullScreen_->getTheTakePhotoSavePicturePath();
}
