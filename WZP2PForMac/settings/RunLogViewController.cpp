/*
 * Runs the run-log options page: a group box with a switch, a choice between all logs and error
 * logs, and the log folder path. The box and its rows are built at each appearance from the
 * RunLog's current type and removed at each disappearance. The switch closes the log and runs
 * closeLogBlock. The type buttons set both states themselves before telling RunLog. A right click
 * on the path looks up its folder and pops up the folder menu, whose item opens it in the file
 * manager.
 */
#include "WZP2PForMac/settings/RunLogViewController.h"

#include "WZP2PForMac/settings/PageNotices.h"
#include "WZP2PForMac/settings/SettingsWidgets.h"
#include "WZP2PForMac/settings/ShowInFileManager.h"
#include "WZP2PForMac/shell/CircleBorderView.h"
#include "WZP2PForMac/shell/QMRTextField.h"
#include "WZP2PForMac/shell/RunLog.h"
#include "WZP2PForMac/shell/ShellStyle.h"

#include <QCheckBox>
#include <QRadioButton>

using wz::settings::fromBottom;
using wz::shell::localizedString;

namespace {
constexpr double kInset = 13.89;
constexpr double kLabelW = 108.3, kRowH = 22.2;
}  // namespace

RunLogViewController::RunLogViewController(RunLog &runLog, QWidget *parent)
    : SettingsChildPage(parent), runLog_(runLog) {}

QRectF RunLogViewController::boxFrame(double pageWidth) {
    // Narrow pages shrink the box to the page width less one inset, otherwise it is 444.44 wide.
    // Its height is 150/457 of its width. For example, width 400 gives 386.11 × 126.7, and a wide
    // page 444.44 × 145.9.
    const double w = pageWidth < 458.33 ? pageWidth - kInset : 444.44;
    return QRectF(kInset, kInset, w, 150.0 / 457.0 * w);
}

void RunLogViewController::viewWillAppear() {
    if (isInMiniaturizeState()) return;
    auto *box = wz::settings::makeGroupBox(this, localizedString("运行日志"), boxFrame(width()));
    border_V_ = box;
    const double W = box->width(), H = box->height();
    // Three rows under the title strip, evenly spread.
    const double pitch = (H - 19.4 - 10) / 3;
    auto rowY = [&](int fromTop) { return H - 19.4 - pitch * (fromTop + 1) + (pitch - kRowH) / 2; };

    runLogIsOn_Btn_ = wz::settings::makeCheckBox(box, localizedString("运行日志开关"),
                                                 fromBottom(box, QRectF(10, rowY(0), 200, kRowH)));
    // The switch always shows checked on appearance. Any click closes the log, whatever the switch
    // now shows.
    runLogIsOn_Btn_->setChecked(true);

    wz::settings::makeCaption(box, localizedString("类型选择"), fromBottom(box, QRectF(10, rowY(1), kLabelW, kRowH)));
    allLogOn_Btn_ = new QRadioButton(localizedString("全部日志"), box);
    errorLogOn_Btn_ = new QRadioButton(localizedString("错误日志"), box);
    for (QRadioButton *r : {allLogOn_Btn_.data(), errorLogOn_Btn_.data()}) {
        // Exclusivity is off, so chooseLogType keeps exactly one of the pair on.
        r->setAutoExclusive(false);
        r->setToolTip(r->text());
        QPalette p = r->palette();
        p.setColor(QPalette::WindowText, wz::shell::lightGrayTextColor());
        r->setPalette(p);
    }
    wz::settings::place(allLogOn_Btn_, fromBottom(box, QRectF(10 + kLabelW, rowY(1), 110, kRowH)));
    wz::settings::place(errorLogOn_Btn_, fromBottom(box, QRectF(10 + kLabelW + 120, rowY(1), 110, kRowH)));
    // Any stored type other than 2 shows as all logs.
    allLogOn_Btn_->setChecked(runLog_.inLogDocType() != 2);
    errorLogOn_Btn_->setChecked(runLog_.inLogDocType() == 2);

    wz::settings::makeCaption(box, localizedString("运行日志路径:"), fromBottom(box, QRectF(10, rowY(2), kLabelW, kRowH)));
    runLog_Path_Label_ = wz::settings::makeValueField(box, fromBottom(box, QRectF(10 + kLabelW, rowY(2), W - 20 - kLabelW, kRowH)));
    runLog_Path_Label_->setText(RunLog::logFolderPath());
    runLog_Path_Label_->setCursorPosition(0);
    runLog_Path_Label_->setElideMode(Qt::ElideMiddle);
    runLog_Path_Label_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Gives rightMouseDown the click both in page coordinates, to find the folder, and on screen,
    // to place the menu.
    connect(runLog_Path_Label_, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        rightMouseDown(runLog_Path_Label_->mapTo(this, pos), runLog_Path_Label_->mapToGlobal(pos));
    });

    connect(runLogIsOn_Btn_, &QCheckBox::clicked, this, &RunLogViewController::clickRunLogSwitch);
    connect(allLogOn_Btn_, &QRadioButton::clicked, this, [this] { chooseLogType(1); });
    connect(errorLogOn_Btn_, &QRadioButton::clicked, this, [this] { chooseLogType(2); });
    box->show();
}

void RunLogViewController::viewWillDisappear() {
    if (isInMiniaturizeState()) return;
    // Everything in the box goes, so the next appearance builds it afresh.
    wz::settings::removeAllSubviews(this);
}

void RunLogViewController::clickRunLogSwitch() {
    // The toast is shown before the log is closed and closeLogBlock runs.
    PageNotices::shared().toast(this, localizedString("日志已关闭"));
    runLog_.closeLogFromRunLogPage();
    if (closeLogBlock) closeLogBlock();
}

void RunLogViewController::chooseLogType(int type) {
    if (allLogOn_Btn_) allLogOn_Btn_->setChecked(type == 1);
    if (errorLogOn_Btn_) errorLogOn_Btn_->setChecked(type == 2);
    runLog_.chooseLogType(type);
}

void RunLogViewController::rightMouseDown(const QPoint &pagePos, const QPoint &globalPos) {
    // An empty result means the click was not over the path, so no menu appears.
    localPathForMenu_ = wz::settings::folderAt(this, {{runLog_Path_Label_, RunLog::logFolderPath()}}, pagePos);
    if (localPathForMenu_.isEmpty()) return;
    if (runLog_Path_Label_) runLog_Path_Label_->removeNoticeLabel();
    wz::settings::popUpFolderMenu(this, globalPos, [this] { openFolder(); });
}

// Opens the folder saved by the last right click.
void RunLogViewController::openFolder() { wz::settings::showFolderInFileManager(localPathForMenu_); }
