// The views of the remote playback page, built anew on every appearance:
// the left column (the list over the search panel), the button that hides
// and shows it, and the right column (the picture tile over its control
// bar), with their layout.
#include "WZP2PForMac/onlineplayback/OnlinePlayBackViewController.h"

#include "WZP2PForMac/onlineplayback/OnlineImages.h"
#include "WZP2PForMac/onlineplayback/OnlinePlayBackControlBarView.h"
#include "WZP2PForMac/onlineplayback/OnlinePlayBackShowImageView.h"
#include "WZP2PForMac/onlineplayback/OnlinePlayback.h"
#include "WZP2PForMac/onlineplayback/OnlineSearch.h"
#include "WZP2PForMac/onlineplayback/OnlineSearchBottomView.h"
#include "WZP2PForMac/shell/Geometry.h"
#include "WZP2PForMac/shell/UserDefaultsKeys.h"
#include "WzP2PSDK/control/MyDefCamera.h"
#include "WzP2PSDK/metalview/WzSubMTKView.h"
#include "platform/foundation/UserDefaults.h"

#include <QHeaderView>
#include <QIcon>
#include <QPushButton>
#include <QSplitter>

#include <cmath>

namespace {

// The hide/show toggle's size in points; it sits against the left column's right edge.
constexpr double kToggleWidth = 6.25;
constexpr double kToggleHeight = 45;

void paint(QWidget *w, const QColor &color)
{
    // Without auto-fill the palette's Window colour is never painted behind the widget.
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, color);
    w->setPalette(p);
}

QLabel *bordered(QLabel *view)
{
    view->setStyleSheet(QStringLiteral("background-color: black; border: 1.5px solid rgb(81,117,141);"));
    return view;
}

// A side cut to a whole number, lowered by one when odd.
double evenSide(double v)
{
    // Negative input becomes 0. For example, 7.8 floors to 7, which is odd, so the result is 6;
    // 8.4 gives 8.
    double whole = std::floor(std::max(0.0, v));
    if (std::fmod(whole, 2.0) != 0)
        whole -= 1;
    return whole;
}

}  // namespace

void OnlinePlayBackViewController::setUpLeftTotalViews()
{
    devItems_ = storedDevices();
    bottomV_ = new OnlineSearchBottomView(QRectF(0, 0, kLeftWidth, kSearchPanelHeight), devItems_, view_);
    // The block reads devItems_ through this when it runs, so a search uses the list as it is at
    // click time.
    bottomV_->ClickToSearchBlock = [this](const QString &day, const QString &start, const QString &end,
                                          int64_t type, int64_t device) {
        search_->clickToSearch(day, start, end, type, device, devItems_);
    };
    bottomV_->show();
    leftV_ = new QSplitter(Qt::Vertical, view_);
    paint(leftV_, Qt::cyan);
    leftV_->show();
}

void OnlinePlayBackViewController::setUpLeftViews()
{
    tableV_ = new VideoListTableView(leftV_);
    leftV_->addWidget(tableV_);
    // The table sits inside the splitter. It allows a single selection and no editing, and
    // kRowHeight is both the default and the minimum row height.
    tableV_->setModel(listModel_.get());
    tableV_->setSelectionMode(QAbstractItemView::SingleSelection);
    tableV_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableV_->setTextElideMode(Qt::ElideRight);
    tableV_->verticalHeader()->setDefaultSectionSize(OnlineRecordListModel::kRowHeight);
    tableV_->verticalHeader()->setMinimumSectionSize(OnlineRecordListModel::kRowHeight);
    QHeaderView *header = tableV_->horizontalHeader();
    header->setMinimumSectionSize(180);
    header->setMaximumSectionSize(250);
    header->setSectionResizeMode(QHeaderView::Interactive);
    // The first column starts at the left column's full width, within the header's 180–250 limits.
    header->resizeSection(0, int(kLeftWidth));
    // Right-clicks come back to this controller's tableView override, which hands the first row to
    // the download.
    tableV_->setMouseRightDelegate(this);
    connect(tableV_, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &index) { playback_->tableViewDoubleClick(index.isValid() ? index.row() : -1); });
}

void OnlinePlayBackViewController::setUpCloseShowLeftViewsButton()
{
    auto *button = new QPushButton(view_);
    button->setCheckable(true);
    // Checked means the column is shown. QIcon::On therefore shows the "close" picture, and Off
    // shows the "open" one.
    button->setChecked(true);
    button->setFlat(true);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    QIcon face;
    face.addPixmap(wz::online::imageNamed(QStringLiteral("closeShowLeftV_Btn_open")), QIcon::Normal, QIcon::Off);
    face.addPixmap(wz::online::imageNamed(QStringLiteral("closeShowLeftV_Btn_close")), QIcon::Normal, QIcon::On);
    button->setIcon(face);
    // The property is false while the column is shown and true while it is hidden;
    // clickToCloseOrShowLeftTotalV relies on it.
    button->setProperty("accessibilitySelected", false);
    // The button's own toggle would run before ours: the state is ours to set.
    connect(button, &QPushButton::clicked, this, [this] { clickToCloseOrShowLeftTotalV(); });
    button->show();
    closeShowLeftV_Btn_ = button;
    leftShown_ = true;
}

void OnlinePlayBackViewController::clickToCloseOrShowLeftTotalV()
{
    QPushButton *button = closeShowLeftV_Btn_;
    if (!button)
        return;
    // Qt has already flipped the checked state before clicked fires, so the property, not
    // isChecked, decides. From shown (false), the column hides, the button is unchecked and the
    // property becomes true.
    const bool selected = button->property("accessibilitySelected").toBool();
    if (!selected) {
        hideLeftTotalView();
        button->setChecked(false);
    } else {
        showLeftTotalView();
        button->setChecked(true);
    }
    button->setProperty("accessibilitySelected", !selected);
}

void OnlinePlayBackViewController::hideLeftTotalView()
{
    leftShown_ = false;
    layoutColumns();
}

void OnlinePlayBackViewController::showLeftTotalView()
{
    leftShown_ = true;
    layoutColumns();
}

void OnlinePlayBackViewController::setUpRightTotalViews()
{
    rightV_ = new QWidget(view_);
    paint(rightV_, Qt::black);
    rightV_->show();
}

void OnlinePlayBackViewController::setUpRightViews()
{
    bar_ = new OnlinePlayBackControlBarView(QRectF(0, 0, 500, kBarHeight), rightV_);
    paint(bar_, QColor(33, 50, 62));
    bar_->voiceSlider()->setValue(defaults_.floatForKey(wz::keys::kOnlinePlayVoiceNumber));
    bar_->sendSliderValueBlock = [this](int64_t index, float value) { playback_->sendSliderValue(index, value); };
    bar_->clickButtonBlock = [this](int64_t index, bool wasSelected) { playback_->clickButton(index, wasSelected); };
    border_play_ImgV_ = bordered(new QLabel(rightV_));
    play_ImgV_ = new OnlinePlayBackShowImageView(QRectF(0, kBarHeight, 2, 2), rightV_);
    bordered(play_ImgV_);
    for (QWidget *w : {static_cast<QWidget *>(bar_.data()), static_cast<QWidget *>(border_play_ImgV_.data()),
                       static_cast<QWidget *>(play_ImgV_.data())})
        w->show();
}

void OnlinePlayBackViewController::layoutColumns()
{
    // Does nothing until both columns are built.
    if (!bottomV_ || !rightV_)
        return;
    const double W = view_->width(), H = view_->height();
    // When hidden, panelWidth is 0, so the toggle sits at the left edge and the right column
    // starts at kRightGap.
    const double panelWidth = leftShown_ ? kLeftWidth : 0;
    wz::geo::setFrame(bottomV_, QRectF(0, 0, panelWidth, kSearchPanelHeight));
    bottomV_->setVisible(leftShown_);
    if (leftV_) {
        // The list keeps kLeftWidth even when hidden; only its visibility changes. Its height is
        // clamped at 0 for small views.
        wz::geo::setFrame(leftV_, QRectF(0, kSearchPanelHeight, kLeftWidth, std::max(0.0, H - kSearchPanelHeight)));
        leftV_->setVisible(leftShown_);
    }
    if (closeShowLeftV_Btn_) {
        // Vertically centred, with the icon sized to the button and raised above the neighbouring
        // columns.
        wz::geo::setFrame(closeShowLeftV_Btn_, QRectF(panelWidth, (H - kToggleHeight) / 2, kToggleWidth, kToggleHeight));
        closeShowLeftV_Btn_->setIconSize(closeShowLeftV_Btn_->size());
        closeShowLeftV_Btn_->raise();
    }
    const double rightX = panelWidth + kRightGap;
    wz::geo::setFrame(rightV_, QRectF(rightX, 0, std::max(0.0, W - rightX), H));
    const double RW = rightV_->width(), RH = rightV_->height();
    if (bar_)
        wz::geo::setFrame(bar_, QRectF(0, 0, RW, kBarHeight));
    // The picture keeps whole, even sides.
    const QRectF tile(0, kBarHeight, evenSide(RW), evenSide(RH - kBarHeight));
    if (border_play_ImgV_)
        wz::geo::setFrame(border_play_ImgV_, tile);
    if (play_ImgV_)
        wz::geo::setFrame(play_ImgV_, tile);
}
