#pragma once
// The four small windows of the device page: add and edit a device (UID,
// name, camera user, password, region) and add and edit a region (its name
// and, read-only, the region it belongs to). The edit-device window has a
// second layout, the camera password form (UID, old, new and confirm
// password), which other pages use as well.
//
// The windows only lay out their fields and apply the typing rules; the
// caller fills them, wires OK (`sureBtn`), runs the window modally, reads
// and checks the fields and closes it. Cancel closes the window. Return and
// Enter press OK; Escape does nothing.
#include "WZP2PForMac/shell/TitledDialog.h"

#include <QRectF>
#include <QStringList>

#include <array>
#include <memory>

class DevItem;
class QComboBox;
class QLabel;
class QLineEdit;
class QMRButton;
class QMRTextField;

// Frames in a window's content, bottom-left points, for its width W. A
// field is never narrower than `minField`, the width the font needs for the
// longest text the field holds (0: the designed widths).
struct DeviceDialogLayout {
    QRectF cancelBtn, sureBtn;
    // Rows from the bottom: region, password, user name, name, UID.
    std::array<QRectF, 5> labels, fields;
};
DeviceDialogLayout deviceDialogLayout(double W, double minField = 0);

struct ChangePasswordLayout {
    QRectF surePassWordLabel, surePassWordField;
    QRectF newPassWordLabel, newPassWordField;
    QRectF oldPassWordLabel, oldPassWordField;
    QRectF uidLabel, uidField;
};
ChangePasswordLayout changePasswordLayout(double W, double minField = 0);

struct RegionDialogLayout {
    QRectF sureBtn, cancelBtn;
    QRectF belongRegionLabel, belongRegionTF;
    QRectF regionNameLabel, regionNameTF;
};
RegionDialogLayout regionDialogLayout(double W, double minField = 0);

// The windows' sizes (their interface files' sizes).
QSize deviceDialogSize();
QSize regionDialogSize();

// A dialog's switch button with the device page's button face
// ("DeviceManage_Button_nor", "_sel" while on) and its black title, placed at
// a bottom-left frame. The download window's buttons share it.
QMRButton *makeDialogSwitchButton(const char *title, const char *objectName, const QRectF &frame, QWidget *parent);

// What the four windows share: OK (the default button) and Cancel as switch
// buttons with the page's button faces, and no key that closes.
class DevManageDialog : public TitledDialog {
    Q_OBJECT
public:
    QMRButton *sureBtn() const { return sureBtn_; }
    QMRButton *cancelBtn() const { return cancelBtn_; }

protected:
    DevManageDialog(const char *title, QSize size, QWidget *parent);
    void makeButtons(const QRectF &sureFrame, const QRectF &cancelFrame);
    void keyPressEvent(QKeyEvent *e) override;

private:
    QMRButton *sureBtn_ = nullptr;
    QMRButton *cancelBtn_ = nullptr;
};

// The add and edit device windows.
class DeviceWindowController : public DevManageDialog {
    Q_OBJECT
public:
    QLineEdit *devUID_TF() const { return devUID_TF_; }
    QLineEdit *devName_TF() const { return devName_TF_; }
    QLineEdit *userName_TF() const { return userName_TF_; }
    QMRTextField *password_TF() const { return password_TF_; }
    QComboBox *region_PopBtn() const { return region_PopBtn_; }
    const QStringList &show_RegsArr() const { return show_RegsArr_; }
    const QStringList &real_RegsArr() const { return real_RegsArr_; }

    // Fills the region pop-up from region nodes, in order: each item shows
    // the region's translated name and stands for its stored name.
    void setShow_RegsArr(const QList<std::shared_ptr<DevItem>> &regions);
    // Selects the first item with that title; false when there is none.
    bool selectRegionTitle(const QString &title);
    // The stored name of the chosen region, or empty.
    QString chosenRegion() const;

protected:
    DeviceWindowController(const char *title, bool uidEditable, QWidget *parent);
    // The typing rule of a field, run on every change the user makes.
    virtual void controlTextDidChange(QLineEdit *field);
    QLabel *label(int row) const { return labels_[row]; }

private:
    void setUpAllViews(bool uidEditable);

    std::array<QLabel *, 5> labels_{};
    QLineEdit *devUID_TF_ = nullptr;
    QLineEdit *devName_TF_ = nullptr;
    QLineEdit *userName_TF_ = nullptr;
    QMRTextField *password_TF_ = nullptr;
    QComboBox *region_PopBtn_ = nullptr;
    QStringList show_RegsArr_, real_RegsArr_;
};

class AddNewDeviceWindowController : public DeviceWindowController {
    Q_OBJECT
public:
    explicit AddNewDeviceWindowController(QWidget *parent = nullptr);

protected:
    void controlTextDidChange(QLineEdit *field) override;
};

class ModifyDeviceWindowController : public DeviceWindowController {
    Q_OBJECT
public:
    explicit ModifyDeviceWindowController(QWidget *parent = nullptr);

    QMRTextField *oldPassWord_TF() const { return oldPassWord_TF_; }
    QMRTextField *anewPassWord_TF() const { return anewPassWord_TF_; }
    QMRTextField *surePassWord_TF() const { return surePassWord_TF_; }
    QMRTextField *oldPassWord_label() const { return oldPassWord_label_; }
    QLabel *newPassWord_label() const { return newPassWord_label_; }
    QLabel *surePassWord_label() const { return surePassWord_label_; }

    // Turns the window into the camera password form: UID, old, new and
    // confirm password above OK and Cancel; the device rows hide.
    void changeUIToRelayoutForChangePwd();
    bool isChangePasswordForm() const { return changePwdForm_; }

    // The rule text, the new and confirm fields' placeholder.
    static QString passwordRuleText();

private:
    void setUpChangePasswordViews();

    QMRTextField *oldPassWord_label_ = nullptr;
    QLabel *newPassWord_label_ = nullptr;
    QLabel *surePassWord_label_ = nullptr;
    QMRTextField *oldPassWord_TF_ = nullptr;
    QMRTextField *anewPassWord_TF_ = nullptr;
    QMRTextField *surePassWord_TF_ = nullptr;
    bool changePwdForm_ = false;
};

// The add and edit region windows.
class RegionWindowController : public DevManageDialog {
    Q_OBJECT
public:
    QLineEdit *regionNameTF() const { return regionNameTF_; }
    QLineEdit *belongRegionTF() const { return belongRegionTF_; }
    QLabel *regionNameLabel() const { return regionNameLabel_; }
    QLabel *belongRegionLabel() const { return belongRegionLabel_; }

protected:
    RegionWindowController(const char *title, QWidget *parent);

private:
    QLabel *regionNameLabel_ = nullptr;
    QLabel *belongRegionLabel_ = nullptr;
    QLineEdit *regionNameTF_ = nullptr;
    QLineEdit *belongRegionTF_ = nullptr;
};

class AddNewRegionWindowController : public RegionWindowController {
    Q_OBJECT
public:
    explicit AddNewRegionWindowController(QWidget *parent = nullptr);
};

class ModifyRegionWindowController : public RegionWindowController {
    Q_OBJECT
public:
    explicit ModifyRegionWindowController(QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *e) override;
};
