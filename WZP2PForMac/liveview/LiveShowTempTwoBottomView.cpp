/*
 * Builds the folding pan-tilt and preset panel: two checkable tab buttons and two dark content
 * views, each placed in bottom-left-origin points that are remembered in frames_, so a resize only
 * stretches widths. A tab click either unfolds the panel to kOpenHeight with the chosen content,
 * or, when that tab is already raised, folds the panel or drops back from presets to the pad. Each
 * time content is shown, its old children are deleted and rebuilt through the PtzPanelBlocks
 * helpers, sized from the current panel height. editStateBlock is told of opening and folding
 * before the tabs are placed.
 */
#include "WZP2PForMac/liveview/LiveShowTempTwoBottomView.h"

#include "WZP2PForMac/liveview/LiveArt.h"
#include "WZP2PForMac/shell/ButtonTitle.h"
#include "WZP2PForMac/shell/Geometry.h"
#include "WZP2PForMac/shell/QMRButton.h"
#include "WZP2PForMac/shell/ShellStyle.h"

#include <QPushButton>

using namespace wz::ptz;

namespace {

QWidget *darkView(QWidget *parent) {
    auto *v = new QWidget(parent);
    v->setAutoFillBackground(true);
    QPalette pal = v->palette();
    pal.setColor(QPalette::Window, darkColor());
    v->setPalette(pal);
    return v;
}

QPushButton *tabButton(const char *title, int tag, QWidget *parent) {
    auto *b = new QMRButton(wz::shell::localizedString(title), parent);
    // The tag, 1 for pan-tilt and 2 for presets, is stored as a dynamic property on the button.
    b->setProperty("tag", tag);
    b->setCheckable(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setImage(wz::liveart::imageNamed(QStringLiteral("leftBottom_Btn_nor")));
    b->setAlternateImage(wz::liveart::imageNamed(QStringLiteral("leftBottom_Btn_sel")));
    wz::shell::setTitleColorToWhite(b);
    return b;
}

}  // namespace

LiveShowTempTwoBottomView::LiveShowTempTwoBottomView(const QRectF &frame, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("bottomV"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, darkColor());
    setPalette(pal);
    height_ = frame.height();
    const double W = frame.width(), H = frame.height();
    cloudDeckBtn_ = tabButton("云台", 1, this);
    prePositionBtn_ = tabButton("预置点", 2, this);
    for (QPushButton *tab : {cloudDeckBtn_, prePositionBtn_})
        connect(tab, &QPushButton::clicked, this, [this, tab] { clickThreeButton(tab); });
    editCloudDeckV_ = darkView(this);
    editPrePositionV_ = darkView(this);
    editCloudDeckV_->hide();
    editPrePositionV_->hide();
    resize(int(W), int(H));
    // This is the folded layout of a 40-point panel: the pan-tilt tab on top at y 20–40 and the
    // preset tab at the bottom at y 0–20. The content frames are recorded even though both views
    // start hidden.
    place(cloudDeckBtn_, QRectF(0, H - kTabHeight, W, kTabHeight));
    place(prePositionBtn_, QRectF(0, 0, W, kTabHeight));
    place(editCloudDeckV_, QRectF(0, kTabHeight, W, H - 2 * kTabHeight));
    place(editPrePositionV_, QRectF(0, 0, W, H - 2 * kTabHeight));
}

// "Raised" is a dynamic property separate from Qt's checked state, which clickThreeButton clears
// on every click.
bool LiveShowTempTwoBottomView::isRaised(const QPushButton *tab) { return tab->property("raised").toBool(); }
void LiveShowTempTwoBottomView::setRaised(QPushButton *tab, bool raised) { tab->setProperty("raised", raised); }

QRectF LiveShowTempTwoBottomView::frameOf(const QWidget *child) const { return frames_.value(child); }

void LiveShowTempTwoBottomView::place(QWidget *child, const QRectF &frame) {
    frames_.insert(child, frame);
    // Each frame is remembered in panel points so resizeEvent and frameOf can re-derive it. The
    // flip uses height_, so the height must be set before children are placed.
    child->setGeometry(wz::geo::toPixels(wz::geo::toQt(frame, height_)));
}

void LiveShowTempTwoBottomView::resizeEvent(QResizeEvent *e) {
    QWidget::resizeEvent(e);
    // The frames keep their places from the bottom edge; the width follows.
    const double W = width();
    // Only the widths are rewritten; every stored y and height stays as last placed.
    for (auto it = frames_.begin(); it != frames_.end(); ++it) {
        QRectF f = it.value();
        f.setWidth(W);
        it.value() = f;
        const_cast<QWidget *>(it.key())->setGeometry(wz::geo::toPixels(wz::geo::toQt(f, height_)));
    }
}

void LiveShowTempTwoBottomView::setPanelHeight(double h) {
    height_ = h;
    // Grows and shrinks upward from the parent's bottom-left corner.
    if (parentWidget()) wz::geo::setFrame(this, QRectF(0, 0, width(), h));
    else resize(width(), int(h));
}

void LiveShowTempTwoBottomView::unfold(bool toPresets) {
    const double W = width();
    // The height grows before the tabs are placed, because place() flips against height_.
    setPanelHeight(kOpenHeight);
    isEditingState_ = true;
    if (editStateBlock) editStateBlock(true);
    // With kOpenHeight 167.5 and kTabHeight 20, the pan-tilt tab sits at y 147.5–167.5. For
    // presets, the preset tab follows just below at 127.5–147.5; for the pad it stays at the
    // bottom, 0–20.
    place(cloudDeckBtn_, QRectF(0, kOpenHeight - kTabHeight, W, kTabHeight));
    setRaised(cloudDeckBtn_, true);
    if (toPresets) {
        place(prePositionBtn_, QRectF(0, kOpenHeight - 2 * kTabHeight, W, kTabHeight));
        setRaised(prePositionBtn_, true);
        showPrePositionModel();
    } else {
        place(prePositionBtn_, QRectF(0, 0, W, kTabHeight));
        showCloudDeckModel();
    }
}

void LiveShowTempTwoBottomView::clickThreeButton(QPushButton *tab) {
    // The checked state is cleared on every click, so the raised property alone records the tab's
    // state.
    tab->setChecked(false);
    if (isRaised(tab)) {
        clickTheSelectedButton(tab);
        return;
    }
    unfold(tab == prePositionBtn_);
}

void LiveShowTempTwoBottomView::clickTheSelectedButton(QPushButton *tab) {
    // storeOffHeight is called before any fold or switch back to the pad. showPrePositionModel
    // later compares offHeight_ with the list's offset and scrolls back to it.
    storeOffHeight();
    // Clicking the raised pan-tilt tab while presets are open returns to the pad and keeps the
    // panel open. Any other click on a raised tab folds the panel.
    if (tab == cloudDeckBtn_ && isRaised(prePositionBtn_)) {
        setRaised(prePositionBtn_, false);
        unfold(false);
        return;
    }
    closeToShortestLength();
}

void LiveShowTempTwoBottomView::closeToShortestLength() {
    const double W = width();
    editCloudDeckV_->hide();
    editPrePositionV_->hide();
    setPanelHeight(kFoldedHeight);
    isEditingState_ = false;
    if (editStateBlock) editStateBlock(false);
    // Folded again: pan-tilt tab at y 20–40, preset tab at 0–20, and both raised flags cleared.
    place(cloudDeckBtn_, QRectF(0, kTabHeight, W, kTabHeight));
    place(prePositionBtn_, QRectF(0, 0, W, kTabHeight));
    setRaised(cloudDeckBtn_, false);
    setRaised(prePositionBtn_, false);
}

void LiveShowTempTwoBottomView::showCloudDeckModel() {
    const double W = width(), H = height_;
    // The old pad buttons are deleted first, so unfolding again does not stack a second set of
    // buttons.
    for (QWidget *child : editCloudDeckV_->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) delete child;
    editCloudDeckV_->show();
    editPrePositionV_->hide();
    // The pad fills the band between the two tabs, from y 20 to H−20; when open that is 20–147.5.
    place(editCloudDeckV_, QRectF(0, kTabHeight, W, H - 2 * kTabHeight));
    // The frame functions receive the current panel height, so the buttons follow it.
    addPadButtons(editCloudDeckV_, [H](int n) { return panelDirectionFrame(n, H); },
                  [H](int n) { return panelFunctionFrame(n, H); });
}

void LiveShowTempTwoBottomView::showPrePositionModel() {
    const double W = width(), H = height_;
    for (QWidget *child : editPrePositionV_->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) delete child;
    editCloudDeckV_->hide();
    editPrePositionV_->show();
    // The preset content lies below both raised tabs, from y 0 to H−40; when open that is 0–127.5.
    place(editPrePositionV_, QRectF(0, 0, W, H - 2 * kTabHeight));
    addPresetButtons(editPrePositionV_, [](int a) { return panelPresetButtonFrame(a); });
    const double contentH = H - 2 * kTabHeight;
    // The list starts 30 points into the content, so when open its height is 127.5 − 30 = 97.5.
    addPresetList(editPrePositionV_, QRectF(0, 30, W, contentH - 30), 50, 1450.0 / 11);
    // four rows of 20 under a header of 17.5, as the platform's header is high
    fitHeaderToWholeRows();
    // The list scrolls back only when an offset was stored and it differs from the current one.
    if (offHeight_ && *offHeight_ != listOffset()) setScrollView(*offHeight_);
}
