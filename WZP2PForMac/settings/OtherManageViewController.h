#pragma once
// The client options page: the largest live-view layout (9, 16, 25 or 36
// pictures) and whether every stored device connects at start, kept in the
// user defaults and read by the live view when it starts; and the five media
// folders, read-only, each with a right-click menu that opens it in the file
// manager. The OpenGL build's page shows four of the folders only. Main
// thread only.
#include "WZP2PForMac/settings/FolderMenu.h"
#include "WZP2PForMac/settings/SettingsChildPage.h"
#include "WZP2PForMac/shell/CircleBorderView.h"
#include "WZP2PForMac/shell/QMRButton.h"
#include "WZP2PForMac/shell/QMRTextField.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPointer>
#include <QStringList>

#include <memory>

class MessageWindowHost;

namespace wz {
class UserDefaults;
}

class OtherManageViewController : public SettingsChildPage {
    Q_OBJECT
public:
    explicit OtherManageViewController(wz::UserDefaults &defaults, QWidget *parent = nullptr);
    ~OtherManageViewController() override;

    void viewWillAppear() override;
    void viewWillDisappear() override;

    void setUpPathInfosViews();
    void setUpPathsOnlyViews();
    void setUpSaveBtn();
    void saveBtnPress();
    // Right click at a point of the page: the folder menu over a path.
    void rightMouseDown(const QPoint &pagePos, const QPoint &globalPos);
    void openFolder();

    // The five folders, top to bottom: live recordings, live snapshots,
    // local-playback snapshots, remote downloads, remote snapshots.
    static QStringList mediaFolders();
    // The pop-up item for a stored layout (4–7 → 0–3; else the first, 0)
    // and the layout an item saves (1–3 → 5–7; anything else → 4).
    static int popUpIndexOfLayout(qint64 layout);
    static int layoutOfPopUpIndex(int index);
    // Saves the options; true when the layout changed (the restart notice).
    static bool saveOptions(wz::UserDefaults &defaults, int popUpIndex, bool autoConnect);

    QComboBox *picNum_PopBtn() const { return picNum_PopBtn_; }
    QCheckBox *luanchAutoConnectAllDev_Btn() const { return luanchAutoConnectAllDev_Btn_; }
    QList<QMRTextField *> pathLabels() const;
    QMRButton *saveBtn() const { return saveBtn_; }
    const QString &localPathForMenu() const { return localPathForMenu_; }
    MessageWindowHost &messageHost() { return *messages_; }

    static QRectF pathBoxFrame(double pageWidth);
    static QString restartNoticeText();  // "设置成功，需要重启软件才能生效"

private:
    wz::UserDefaults &defaults_;
    std::unique_ptr<MessageWindowHost> messages_;
    QStringList picNum_Arr_;
    QString localPathForMenu_;
    QPointer<CircleBorderView> border_Paths_V_;
    QPointer<QComboBox> picNum_PopBtn_;
    QPointer<QCheckBox> luanchAutoConnectAllDev_Btn_;
    QList<wz::settings::FolderField> pathFields_;
    QPointer<QMRButton> saveBtn_;
};
