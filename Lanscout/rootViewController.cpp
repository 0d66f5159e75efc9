/*
 * Runs the four-step wizard, showing the step at currentIndex_ below Back, Next and Cancel. Steps
 * drive it through kChangeNextBtn, kGotoSend and kRefreshSelect, which set or clear the chosen
 * camera. Each choice keeps the record as found and a copy that steps three and four share and
 * edit. Set-up results arrive through ResultReceiver and run on the main thread while the
 * receiving thread waits. Only the first result after entering step four is announced, and a
 * failure restores the copy's changed fields from the record as found.
 */
#include "Lanscout/rootViewController.h"

#include "Lanscout/Interaction.h"
#include "Lanscout/LanscoutDeployment.h"
#include "Lanscout/LanscoutStrings.h"
#include "Lanscout/LanscoutStyle.h"
#include "Lanscout/PWCreatAndTools.h"
#include "LanscoutSDK/sendBrocast/Diagnostics.h"
#include "LanscoutSDK/sendBrocast/MainHop.h"
#include "uikit/Geometry.h"

#include <QPainter>
#include <QPointer>

namespace lanscout::ui {

// The facade's result receiver for the container, which may go first.
class rootViewController::ResultReceiver : public sendToolDelegate {
public:
    // root_ is a QPointer, so results that come after the container is destroyed are dropped.
    explicit ResultReceiver(rootViewController *root) : root_(root) {}
    void returnSendBackResult(unsigned long code, bool isSucces, const QString &rebackip) override
    {
        if (root_)
            root_->returnSendBackResult(code, isSucces, rebackip);
    }
    void returnSendNoAnswer(unsigned long code) override
    {
        if (root_)
            root_->returnSendNoAnswer(code);
    }

private:
    QPointer<rootViewController> root_;
};

namespace {

// Whether a result code answers a command of step three's send; the reset
// of the login is sent on its own.
bool answersTheForm(unsigned long code) { return setCommandTypeOf(code) != SET_RESETUSER; }

// The fixed 120x35 size matches the button frames that layoutFor gives.
QPushButton *wizardButton(const char *key, QWidget *parent)
{
    auto *b = new QPushButton(lsText(key), parent);
    b->setFocusPolicy(Qt::NoFocus);
    b->resize(120, 35);
    return b;
}

}  // namespace

rootViewController::rootViewController(QWidget *parent)
    : QWidget(parent), receiver_(std::make_shared<ResultReceiver>(this))
{
    lastStepBtn_ = wizardButton("LastStep_btn", this);
    nextStepBtn_ = wizardButton("nextStep_btn", this);
    cancelBtn_ = wizardButton("Cancel_btn", this);
    connect(lastStepBtn_, &QPushButton::clicked, this, [this] { clickLastStep(); });
    connect(nextStepBtn_, &QPushButton::clicked, this, [this] { clickNextStep(); });
    connect(cancelBtn_, &QPushButton::clicked, this, [this] { clickCancel(); });
    currentIndex_ = 0;
    // The wizard opens on step one, where there is nothing to go back to.
    lastStepBtn_->setEnabled(false);

    // observations_ is the last member, so it is destroyed before the others, and these observers,
    // which capture this, are removed first.
    observations_.add(kChangeNextBtn, [this](const wz::Notification &n) { changeNextBtn(n); });
    observations_.add(kGotoSend, [this](const wz::Notification &) { transNextView(); });
    observations_.add(kRefreshSelect, [this](const wz::Notification &) { cleanSelected(); });

    oneVC_ = new StepOneViewController(this);
    twoVC_ = new StepTwoViewController(this);
    threeVC_ = new StepThreeViewController(this);
    fourVC_ = new StepFourViewController(this);
    vcArray_ = {oneVC_, twoVC_, threeVC_, fourVC_};
    for (StepViewController *step : vcArray_)
        step->setVisible(step == oneVC_);
    resize(1000, 623);
}

// The send delegate is cleared only while it is still this container's receiver, so a receiver set
// later by other code stays in place.
rootViewController::~rootViewController()
{
    std::shared_ptr<LanscoutSDK> sdk = PWCreatAndTools::sharedSDK();
    if (sdk->sendDelegate() == receiver_)
        sdk->setSendDelegate({});
}

// Example for 1000x623: Back (305,15), Next (440,15), Cancel (575,15), each 120x35 with 15 between
// them, and the step (0,50,1000,573).
rootViewController::Layout rootViewController::layoutFor(const QSizeF &size)
{
    const qreal W = size.width(), H = size.height();
    return {QRectF(W / 2 - 195, 15, 120, 35), QRectF(W / 2 - 60, 15, 120, 35), QRectF(W / 2 + 75, 15, 120, 35),
            QRectF(0, 50, W, H - 50)};
}

void rootViewController::updateViewConstraints()
{
    const Layout l = layoutFor(size());
    wz::geo::setFrame(lastStepBtn_, l.lastStepBtn);
    wz::geo::setFrame(nextStepBtn_, l.nextStepBtn);
    wz::geo::setFrame(cancelBtn_, l.cancelBtn);
    // Only the visible step is laid out here; transition frames a step when it is shown.
    if (StepViewController *step = currentStep()) {
        wz::geo::setFrame(step, l.step);
        step->updateViewConstraints();
    }
}

void rootViewController::resizeEvent(QResizeEvent *) { updateViewConstraints(); }

void rootViewController::paintEvent(QPaintEvent *) { QPainter(this).fillRect(rect(), containerColor()); }

void rootViewController::showEvent(QShowEvent *)
{
    // The first show only raises the buttons above the step pages, which were created after them.
    // It also runs the first step's appear calls, with the send delegate set between willAppear
    // and didAppear.
    if (appeared_)
        return;
    appeared_ = true;
    for (QPushButton *b : {lastStepBtn_, nextStepBtn_, cancelBtn_})
        b->raise();
    updateViewConstraints();
    currentStep()->viewWillAppear();
    PWCreatAndTools::sharedSDK()->setSendDelegate(receiver_);
    currentStep()->viewDidAppear();
}

// The new step is framed and laid out before it is shown, and shown before the old one hides. The
// old step's viewDidDisappear runs before the new step's viewDidAppear.
void rootViewController::transition(int from, int to)
{
    StepViewController *old = vcArray_.value(from);
    StepViewController *next = vcArray_.value(to);
    wz::geo::setFrame(next, layoutFor(size()).step);
    next->updateViewConstraints();
    next->viewWillAppear();
    next->show();
    old->hide();
    old->viewDidDisappear();
    next->viewDidAppear();
    LS_LOG("step %d", to + 1);
}

void rootViewController::clickNextStep()
{
    // On step two, a camera of a refused family blocks Next with an alert.
    if (currentIndex_ == 1 && rootSelectResultCamera_ && isRefusedFamily(rootSelectResultCamera_->uid)) {
        interaction().runAlert(this, {AlertSpec::Critical, lsText("tip_title"), lsText("unSupport_tip"),
                                      {QStringLiteral("OK")}});
        return;
    }
    // On step three, Next does not move on. It asks step three to send, and step four follows
    // later through kGotoSend and transNextView.
    if (currentIndex_ == 2) {
        if (nextStepBtn_->isEnabled())
            postNotification(kClickSettingStep);
        return;
    }
    transNextView();
}

void rootViewController::transNextView()
{
    if (currentIndex_ + 1 < kSteps) {
        // Entering step four clears hasRecvResult, so the first result of this send gets
        // announced.
        if (currentIndex_ == 2) {
            fourVC_->couldShow = true;
            fourVC_->hasRecvResult = false;
        }
        ++currentIndex_;
        transition(currentIndex_ - 1, currentIndex_);
    }
    // On the last step, Next is disabled, Cancel becomes Complete and Back is relabelled;
    // clickLastStep puts the labels back.
    if (currentIndex_ == kSteps - 1) {
        nextStepBtn_->setEnabled(false);
        cancelBtn_->setText(lsText("Complete_btn"));
        lastStepBtn_->setText(lsText("back_btn"));
    } else {
        lastStepBtn_->setEnabled(true);
    }
}

void rootViewController::clickLastStep()
{
    if (currentIndex_ > 0) {
        transition(currentIndex_, currentIndex_ - 1);
        --currentIndex_;
    }
    if (currentIndex_ != 0) {
        nextStepBtn_->setEnabled(true);
        cancelBtn_->setText(lsText("Cancel_btn"));
        lastStepBtn_->setText(lsText("LastStep_btn"));
    } else {
        // Back is disabled on step one; Next is enabled again on any step before the last.
        lastStepBtn_->setEnabled(false);
        nextStepBtn_->setEnabled(true);
    }
}

void rootViewController::clickCancel() { interaction().terminate(); }

void rootViewController::changeNextBtn(const wz::Notification &notification)
{
    // A notification without a record disables Next and leaves the stored cameras as they are.
    const WzSearchResultPtr chosen = recordOf(notification);
    if (!chosen) {
        nextStepBtn_->setEnabled(false);
        return;
    }
    // A fresh copy at every choice: earlier edits of the form are dropped.
    const WzSearchResultPtr copy = chosen->copy();
    sourceSelectResultCamera_ = chosen;
    rootSelectResultCamera_ = copy;
    threeVC_->setSelectResultCamera(copy);
    fourVC_->setSelectresult(copy);
    nextStepBtn_->setEnabled(true);
}

void rootViewController::cleanSelected()
{
    // sourceSelectResultCamera_ stays until the next choice replaces it.
    rootSelectResultCamera_.reset();
    twoVC_->setSelectedRes(nullptr);
    threeVC_->setSelectResultCamera(nullptr);
    fourVC_->setSelectresult(nullptr);
    nextStepBtn_->setEnabled(false);
}

void rootViewController::returnSendBackResult(unsigned long code, bool isSucces, const QString &rebackip)
{
    LS_LOG("result %lu %d", code, int(isSucces));
    QPointer<rootViewController> self(this);
    // The second callable reports whether the container still exists while this thread waits.
    runOnMainAndWait(
        [self, code, isSucces, rebackip] {
            if (self)
                self->handleResult(code, isSucces, rebackip);
        },
        [self] { return !self.isNull(); });
}

void rootViewController::returnSendNoAnswer(unsigned long code)
{
    LS_LOG("no answer %lu", code);
    QPointer<rootViewController> self(this);
    runOnMainAndWait(
        [self, code] {
            if (!self)
                return;
            self->fourVC_->showNoAnswer();
            self->announce(false, lsText("fail"), lsText("noAnswer_tip"));
            self->dealWithFailedData(code);
            // Results of the login reset are not passed to step three.
            if (answersTheForm(code))
                self->threeVC_->sendAnswered(code, false);
        },
        [self] { return !self.isNull(); });
}

void rootViewController::handleResult(unsigned long code, bool success, const QString &address)
{
    if (fourVC_->isStop == 0)
        fourVC_->stopAnimationAndHidden();
    // The address the result reports becomes the working copy's ip and the centre button's text.
    if (rootSelectResultCamera_)
        rootSelectResultCamera_->ip = address;
    fourVC_->centerBtn()->setText(address);
    LS_LOG("result address %s", qPrintable(address));
    const QString result = lsText(success ? "succes" : "fail");
    announce(success, result, lsText("setSth") + result);
    if (!success)
        dealWithFailedData(code);
    if (answersTheForm(code))
        threeVC_->sendAnswered(code, success);
}

// Only the first result after entering step four is announced; the mark is
// set before the alert runs, so a result arriving while it is open is not
// announced a second time.
void rootViewController::announce(bool success, const QString &result, const QString &detail)
{
    if (fourVC_->hasRecvResult)
        return;
    fourVC_->hasRecvResult = true;
    // A success is news, not a warning.
    interaction().runAlert(this, {success ? AlertSpec::Informational : AlertSpec::Warning, lsText("Set") + result,
                                  detail, {lsText("Complete_btn")}});
}

// Codes 0 and 1 restore ip, mask and gateway and put the ip back on the centre button. Codes 2 and
// 3 restore the name, and 4 and 5 the port. Any other code changes nothing.
void rootViewController::dealWithFailedData(unsigned long code)
{
    if (!sourceSelectResultCamera_ || !rootSelectResultCamera_)
        return;
    const WzSearchResult &found = *sourceSelectResultCamera_;
    WzSearchResult &copy = *rootSelectResultCamera_;
    switch (code) {
    case 0:
    case 1:
        copy.ip = found.ip;
        copy.mask = found.mask;
        copy.gateway = found.gateway;
        fourVC_->centerBtn()->setText(copy.ip);
        break;
    case 2:
    case 3:
        copy.name = found.name;
        break;
    case 4:
    case 5:
        copy.port = found.port;
        break;
    default:
        break;
    }
}

// Maps each pair of codes, 0–1 through 6–7, to one fixed label, and any other code to two spaces.
QString rootViewController::prepareStr(unsigned long code)
{
    switch (code) {
    case 0:
    case 1:
        return QStringLiteral("修改网络参数");
    case 2:
    case 3:
        return QStringLiteral("修改设备名称");
    case 4:
    case 5:
        return QStringLiteral("修改设备端口");
    case 6:
    case 7:
        return QStringLiteral("恢复默认密码");
    default:
        return QStringLiteral("  ");
    }
}

}  // namespace lanscout::ui
