/*
 * Builds the "other settings" page in one of two forms: five media folder paths with a
 * pictures-per-screen pop-up, an auto-connect check box and a save button, or, when the client
 * variant asks for paths only, one titled group of four read-only paths. Widgets are made in
 * viewWillAppear and removed in viewWillDisappear, and neither step runs while the window is
 * miniaturised. Saving writes both options to the user defaults and shows a restart notice only
 * when the layout changed. A right-click on a path field keeps that field's folder in
 * localPathForMenu_ and offers a menu whose action shows the folder in the file manager.
 */
#include "WZP2PForMac/settings/OtherManageViewController.h"

#include "WZP2PForMac/settings/SettingsWidgets.h"
#include "WZP2PForMac/settings/ShowInFileManager.h"
#include "WZP2PForMac/shell/CircleBorderView.h"
#include "WZP2PForMac/shell/GeneralSetsSingleClass.h"
#include "WZP2PForMac/shell/MessageWindowHost.h"
#include "WZP2PForMac/shell/QMRButton.h"
#include "WZP2PForMac/shell/QMRTextField.h"
#include "WZP2PForMac/shell/ShellStyle.h"
#include "WZP2PForMac/shell/TextMeasure.h"
#include "WZP2PForMac/shell/UserDefaultsKeys.h"
#include "glviews/WzClientVariant.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/UserDefaults.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>

#include <iterator>

using wz::settings::fromBottom;
using wz::shell::localizedString;

namespace {

constexpr double kInset = 13.9;
constexpr double kLabelW = 119.4, kLabelH = 19.4, kFieldH = 22.2;
// Stored layout values 4-7 match pop-up indices 0-3.
constexpr int kFirstLayout = 4, kLastLayout = 7;

struct MediaFolder {
    const char *caption;
    wz::UserFolder base;
    const char *name;
};
// Each path is the base user folder, then the display name, then the name.
constexpr MediaFolder kFolders[] = {
    {"直播界面录制路径:", wz::UserFolder::Movies, "Folder_RecordVideo_LiveShow"},
    {"直播界面抓拍路径:", wz::UserFolder::Pictures, "Folder_TakePhoto_LiveShow"},
    {"本地回放抓拍路径:", wz::UserFolder::Pictures, "Folder_TakePhoto_LocalVideo"},
    {"远程回放下载路径:", wz::UserFolder::Movies, "Folder_Download_OnlineVideo"},
    {"远程回放抓拍路径:", wz::UserFolder::Pictures, "Folder_TakePhoto_OnlineVideo"},
};

}  // namespace

OtherManageViewController::OtherManageViewController(wz::UserDefaults &defaults, QWidget *parent)
    : SettingsChildPage(parent), defaults_(defaults), messages_(std::make_unique<MessageWindowHost>(this)) {}

OtherManageViewController::~OtherManageViewController() = default;

QString OtherManageViewController::restartNoticeText() { return localizedString("设置成功，需要重启软件才能生效"); }

// Paths come in kFolders' order; setUpPathsOnlyViews picks from them by index.
QStringList OtherManageViewController::mediaFolders() {
    QStringList folders;
    for (const MediaFolder &f : kFolders)
        folders << QDir(wz::userFolder(f.base)).filePath(wz::displayName() + QLatin1Char('/') + QLatin1String(f.name));
    return folders;
}

// Layout 6 gives index 2; a value outside 4-7, such as 3 or 8, gives 0.
int OtherManageViewController::popUpIndexOfLayout(qint64 layout) {
    return layout >= kFirstLayout && layout <= kLastLayout ? int(layout - kFirstLayout) : 0;
}

int OtherManageViewController::layoutOfPopUpIndex(int index) {
    // Index 2 gives 6; index 0 and any index outside 0-3 both give 4.
    return index >= 1 && index <= 3 ? kFirstLayout + index : kFirstLayout;
}

bool OtherManageViewController::saveOptions(wz::UserDefaults &defaults, int popUpIndex, bool autoConnect) {
    const int layout = layoutOfPopUpIndex(popUpIndex);
    // The layout is written only when it differs from the stored one, and that difference is the
    // return value that decides the restart notice.
    const bool changed = defaults.integerForKey(wz::keys::kTotal_Picture_Number_Mode) != layout;
    if (changed)
        wz::keys::setTotalPictureNumberMode(defaults, GeneralSetsSingleClass::shareGeneralSetsSingleClass(), layout);
    // The auto-connect flag is written on every save, then the defaults are synchronised.
    defaults.setBool(autoConnect, wz::keys::kIsNeed_AutoConnectAllDevices_WhenLuanch);
    defaults.synchronize();
    return changed;
}

QRectF OtherManageViewController::pathBoxFrame(double pageWidth) {
    // Pages narrower than 458.3 get their width less the inset, wider ones a fixed 444.4; the
    // height is 0.569 of that, about 252.9 at full width.
    const double w = pageWidth < 458.3 ? pageWidth - kInset : 444.4;
    return QRectF(kInset, kInset, w, 0.569 * w);
}

void OtherManageViewController::viewWillAppear() {
    // Skipping setup here pairs with skipping teardown in viewWillDisappear, so the widgets live
    // through a minimise.
    if (isInMiniaturizeState()) return;
    if (clientVariant().optionsPathsOnly) {
        setUpPathsOnlyViews();
        return;
    }
    setUpPathInfosViews();
    setUpSaveBtn();
}

void OtherManageViewController::viewWillDisappear() {
    if (isInMiniaturizeState()) return;
    // Fields are forgotten before the widgets they point to are removed.
    pathFields_.clear();
    wz::settings::removeAllSubviews(this);
}

void OtherManageViewController::setUpPathInfosViews() {
    picNum_Arr_ = {localizedString("九画面"), localizedString("十六画面"), localizedString("二十五画面"),
                   localizedString("三十六画面")};
    auto *box = wz::settings::makeGroupBox(this, QString(), pathBoxFrame(width()));
    box->setJustBgColor(Qt::transparent);
    border_Paths_V_ = box;
    const double W = box->width();

    // Bottom row: the pictures per screen.
    const double bottomY = kInset;
    wz::settings::makeCaption(box, localizedString("单屏画面数："), fromBottom(box, QRectF(5, bottomY, kLabelW, kLabelH)),
                              Qt::AlignRight | Qt::AlignVCenter);
    picNum_PopBtn_ = wz::settings::makePopUp(
        box, picNum_Arr_, fromBottom(box, QRectF(5 + kLabelW, bottomY + kLabelH / 2 - kFieldH / 2, 150, kFieldH)));
    // An unknown stored layout shows the first entry.
    picNum_PopBtn_->setCurrentIndex(popUpIndexOfLayout(defaults_.integerForKey(wz::keys::kTotal_Picture_Number_Mode)));

    // The check box, centred, above it.
    const QString title = localizedString("启动软件自动连接所有设备");
    // The measured title width plus 25 for the box and its gap.
    const double checkW = wz::shell::sizeForLblContent(title, 1000, wz::shell::systemFont(13)).width() + 25;
    const double checkY = bottomY + kLabelH + 16.7;
    luanchAutoConnectAllDev_Btn_ =
        wz::settings::makeCheckBox(box, title, fromBottom(box, QRectF((W - checkW) / 2, checkY, checkW, kLabelH)));
    luanchAutoConnectAllDev_Btn_->setChecked(defaults_.boolForKey(wz::keys::kIsNeed_AutoConnectAllDevices_WhenLuanch));

    // The five folders, the last one lowest.
    const QStringList folders = mediaFolders();
    pathFields_.clear();
    for (int i = 0; i < folders.size(); ++i) {
        // The first folder goes in the top row; with the check box at y 50, the lowest row starts
        // at 86.1 and each row is 30.5 higher.
        const int fromBottomRow = int(folders.size()) - 1 - i;
        const double y = checkY + kLabelH + 16.7 + fromBottomRow * (kFieldH + 8.3);
        wz::settings::makeCaption(box, localizedString(kFolders[i].caption), fromBottom(box, QRectF(5, y, kLabelW, kLabelH)));
        QMRTextField *path = wz::settings::makeValueField(
            box, fromBottom(box, QRectF(5 + kLabelW, y + kLabelH / 2 - kFieldH / 2, W - 10 - kLabelW, kFieldH)));
        path->setText(folders[i]);
        path->setCursorPosition(0);
        path->setElideMode(Qt::ElideMiddle);
        path->setContextMenuPolicy(Qt::CustomContextMenu);
        // The position is mapped into the page for folderAt and to the screen for the menu.
        connect(path, &QWidget::customContextMenuRequested, this, [this, path](const QPoint &pos) {
            rightMouseDown(path->mapTo(this, pos), path->mapToGlobal(pos));
        });
        pathFields_ << wz::settings::FolderField{path, folders[i]};
    }
    box->show();
}

// The OpenGL build's page: the group "路径信息" with four read-only paths
// (no downloads), top to bottom, and nothing to change or open.
void OtherManageViewController::setUpPathsOnlyViews() {
    // Indices into kFolders, listed top to bottom.
    static constexpr int kShown[] = {4, 2, 1, 0};  // of kFolders
    static constexpr double kTitleBand = 30;
    const QRectF frame = pathBoxFrame(width());
    const double rows = std::size(kShown);
    // Four rows give 30 + 4 × 30.5 + 13.9 = 165.9 points.
    const double height = kTitleBand + rows * (kFieldH + 8.3) + kInset;
    // Frames here are top-left and rows go downward, unlike the other form.
    auto *box = wz::settings::makeGroupBox(this, localizedString("路径信息"), QRectF(frame.topLeft(), QSizeF(frame.width(), height)));
    border_Paths_V_ = box;
    const double W = box->width();
    const QStringList folders = mediaFolders();
    pathFields_.clear();
    for (int i = 0; i < int(std::size(kShown)); ++i) {
        const double y = kTitleBand + i * (kFieldH + 8.3);
        wz::settings::makeCaption(box, localizedString(kFolders[kShown[i]].caption),
                                  QRectF(5, y + (kFieldH - kLabelH) / 2, kLabelW, kLabelH));
        // No custom context menu is connected, so these fields never reach rightMouseDown.
        QMRTextField *path = wz::settings::makeValueField(box, QRectF(5 + kLabelW, y, W - 10 - kLabelW, kFieldH));
        path->setText(folders[kShown[i]]);
        path->setCursorPosition(0);
        path->setElideMode(Qt::ElideMiddle);
        pathFields_ << wz::settings::FolderField{path, folders[kShown[i]]};
    }
    box->show();
}

void OtherManageViewController::setUpSaveBtn() {
    const QRectF box = pathBoxFrame(width());
    saveBtn_ = wz::settings::makeActionButton(this, localizedString("保存"),
                                              QRectF(box.right() - 75, box.bottom() + 8.3, 75, 25));
    connect(saveBtn_, &QPushButton::clicked, this, &OtherManageViewController::saveBtnPress);
    saveBtn_->show();
}

QList<QMRTextField *> OtherManageViewController::pathLabels() const {
    QList<QMRTextField *> labels;
    for (const auto &f : pathFields_) labels << f.field;
    return labels;
}

void OtherManageViewController::saveBtnPress() {
    // Without the pop-up (paths-only form, or the page not shown) nothing is saved.
    if (!picNum_PopBtn_) return;
    if (saveOptions(defaults_, picNum_PopBtn_->currentIndex(), luanchAutoConnectAllDev_Btn_->isChecked()))
        messages_->showLongLongNoticeForWrongWithNoticeString(restartNoticeText());
}

void OtherManageViewController::rightMouseDown(const QPoint &pagePos, const QPoint &globalPos) {
    // Cleared first so a right-click off every field leaves no earlier path for openFolder.
    localPathForMenu_.clear();
    localPathForMenu_ = wz::settings::folderAt(this, pathFields_, pagePos);
    if (localPathForMenu_.isEmpty()) return;
    // The menu's action calls openFolder; each field's notice label is then removed.
    wz::settings::popUpFolderMenu(this, globalPos, [this] { openFolder(); });
    for (const auto &f : pathFields_)
        if (f.field) f.field->removeNoticeLabel();
}

void OtherManageViewController::openFolder() {
    // When the folder cannot be shown the notice labels stay.
    if (!wz::settings::showFolderInFileManager(localPathForMenu_)) return;
    for (const auto &f : pathFields_)
        if (f.field) f.field->removeNoticeLabel();
}
