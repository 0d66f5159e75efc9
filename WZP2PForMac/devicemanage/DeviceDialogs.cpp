/*
 * Builds the device page's small windows from frames computed from the window's width. Each
 * constructor creates its widgets and places them at the designed frames, then widens the fields
 * so the longest allowed name fits in the current font. Typing rules reach a field through its
 * textEdited signal, which calls the virtual controlTextDidChange; that passes the field to
 * applyRule with a text function from DeviceManageRules. The edit-device window creates its
 * password-form widgets hidden at construction, and changeUIToRelayoutForChangePwd later swaps
 * them in for the device rows.
 */
#include "WZP2PForMac/devicemanage/DeviceDialogs.h"

#include "WZP2PForMac/database/DevItem.h"
#include "WZP2PForMac/devicemanage/DeviceManageRules.h"
#include "WZP2PForMac/shell/ButtonTitle.h"
#include "WZP2PForMac/shell/Geometry.h"
#include "WZP2PForMac/shell/QMRButton.h"
#include "WZP2PForMac/shell/QMRTextField.h"
#include "WZP2PForMac/shell/ShellStyle.h"
#include "WZP2PForMac/shell/TextMeasure.h"
#include "WZP2PForMac/shell/images/ShellArt.h"

#include <QComboBox>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

using wz::shell::localizedString;

namespace {

// Only the new-password field uses this fixed height; every other field is 18 * v high.
constexpr double kNewPasswordFieldHeight = 22.222223;
constexpr double kLabelPoints = 13;

QColor fieldBlue() { return QColor(0, 0, 255); }

// Both roles are set so the one helper colours line edits, which draw with Text, and labels, which
// draw with WindowText.
void setTextColor(QWidget *w, const QColor &c) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Text, c);
    pal.setColor(QPalette::WindowText, c);
    w->setPalette(pal);
}

// A caption: not editable, no border, clear background, light grey text
// aligned to the right.
QLabel *makeLabel(const char *text, QWidget *parent) {
    auto *l = new QLabel(localizedString(text), parent);
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setFont(wz::shell::systemFont(kLabelPoints));
    setTextColor(l, wz::shell::lightGrayTextColor());
    return l;
}

// A text field that runs `rule` on every change the user makes, keeping the
// insertion point behind the same character.
template <typename Field = QLineEdit>
Field *makeField(QWidget *parent, std::function<void(QLineEdit *)> rule = {}) {
    auto *f = new Field(parent);
    // textEdited fires only for the user's own edits, not for setText, so the setText inside
    // applyRule does not trigger the rule again. The connection uses parent as its context, so it
    // ends when the parent is destroyed.
    if (rule) QObject::connect(f, &QLineEdit::textEdited, parent, [f, rule] { rule(f); });
    return f;
}

// The new cursor position comes from running the rule on the text before the cursor. Example:
// "ab!c" in a region field with the cursor after "!" gives rule("ab!") = "ab", so the cursor goes
// to 2 in "abc". When the rule leaves the text unchanged, the text and cursor are left alone.
void applyRule(QLineEdit *field, const std::function<QString(const QString &)> &rule) {
    const QString before = field->text();
    const QString after = rule(before);
    if (after == before) return;
    // the characters before the cursor that the rule kept
    const int cursor = int(rule(before.left(field->cursorPosition())).size());
    field->setText(after);
    // The position is clamped to the new text's length so it never points past the end.
    field->setCursorPosition(std::min(cursor, int(after.size())));
}

// A read-only field without a frame on a transparent base, which reads like a caption.
void makeReadOnlyClear(QLineEdit *field) {
    field->setReadOnly(true);
    field->setFrame(false);
    QPalette pal = field->palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    field->setPalette(pal);
}

}  // namespace

// u scales the designed 380-unit width and sets the rows, labels and buttons; v (W/350) sets the
// fields' widths and heights. Example for W = 380: u = 1, Cancel at x 288 and OK at x 206, both at
// y 20 and 72 × 20; the rows start at y 53 and step by 27 (53, 80, 107, 134, 161); the labels are
// 135 wide and the fields start at their right edge.
DeviceDialogLayout deviceDialogLayout(double W, double minField) {
    const double u = W / 380, v = W / 350;
    DeviceDialogLayout l;
    l.cancelBtn = QRectF(W - 20 * u - 72 * u, 20 * u, 72 * u, 20 * u);
    l.sureBtn = QRectF(l.cancelBtn.x() - 10 * u - 72 * u, 20 * u, 72 * u, 20 * u);
    double y = l.sureBtn.y() + l.sureBtn.height() + 13 * u;
    for (int row = 0; row < 5; ++row) {
        l.labels[row] = QRectF(0, y, 135 * u, 17 * u);
        // Row 4 (UID) is 170 * v wide and the others 130 * v (about 184.6 and 141.1 at W = 380);
        // minField raises all five rows alike.
        const double fieldWidth = std::max(row == 4 ? 170 * v : 130 * v, minField);
        l.fields[row] = QRectF(l.labels[row].right(), y, fieldWidth, 18 * v);
        y = l.labels[row].y() + l.labels[row].height() + 10 * u;
    }
    return l;
}

// The four rows stack upward from the first device row's y (53 at W = 380). Each step is taken
// from the label's height, so the taller new-password field does not move the rows above it. All
// four fields share the width max(170 * v, minField).
ChangePasswordLayout changePasswordLayout(double W, double minField) {
    const double u = W / 380, v = W / 350;
    // This call only supplies the starting y, so the default minField is enough.
    const DeviceDialogLayout d = deviceDialogLayout(W);
    ChangePasswordLayout l;
    auto row = [&](double y, QRectF &label, QRectF &field, double fieldHeight) {
        label = QRectF(0, y, 135 * u, 17 * u);
        field = QRectF(label.right(), y, std::max(170 * v, minField), fieldHeight);
        return label.y() + label.height() + 10 * u;
    };
    double y = d.labels[0].y();
    y = row(y, l.surePassWordLabel, l.surePassWordField, 18 * v);
    y = row(y, l.newPassWordLabel, l.newPassWordField, kNewPasswordFieldHeight);
    y = row(y, l.oldPassWordLabel, l.oldPassWordField, 18 * v);
    row(y, l.uidLabel, l.uidField, 18 * v);
    return l;
}

// u is W/360. The two buttons sit either side of the centre with a 22u gap: at W = 360, OK is at x
// 74 and Cancel at x 191, both at y 15. The labels are at y 67 and 106; each 29-high field is
// centred on its 23-high label, so the first field starts at y 64.
RegionDialogLayout regionDialogLayout(double W, double minField) {
    const double u = W / 360;
    RegionDialogLayout l;
    l.sureBtn = QRectF(W / 2 - 11 * u - 95 * u, 15 * u, 95 * u, 26 * u);
    l.cancelBtn = QRectF(W / 2 + 11 * u, 15 * u, 95 * u, 26 * u);
    l.belongRegionLabel = QRectF(0, l.sureBtn.y() + l.sureBtn.height() + 26 * u, 130 * u, 23 * u);
    l.regionNameLabel =
        QRectF(0, l.belongRegionLabel.y() + l.belongRegionLabel.height() + 16 * u, 130 * u, 23 * u);
    // Each field is centred on its label's row, so that their texts share a line.
    auto beside = [&](const QRectF &label) {
        const double h = 29 * u;
        return QRectF(label.right(), label.center().y() - h / 2, std::max(140 * u, minField), h);
    };
    l.belongRegionTF = beside(l.belongRegionLabel);
    l.regionNameTF = beside(l.regionNameLabel);
    return l;
}

QSize deviceDialogSize() { return QSize(380, 225); }
QSize regionDialogSize() { return QSize(360, 180); }

// ---- the shared frame

DevManageDialog::DevManageDialog(const char *title, QSize size, QWidget *parent) : TitledDialog(parent) {
    // The size is fixed, so the user cannot resize the window and the computed frames stay valid.
    setFixedSize(size);
    setWindowTitle(localizedString(title));
}

QMRButton *makeDialogSwitchButton(const char *title, const char *objectName, const QRectF &frame, QWidget *parent) {
    auto *b = new QMRButton(localizedString(title), parent);
    b->setObjectName(QString::fromLatin1(objectName));
    b->setCheckable(true);  // a switch: on after a click until clicked again
    // Turning autoDefault off stops a focused button from becoming the default, so OK, set as the
    // default in makeButtons, stays the only one.
    b->setAutoDefault(false);
    b->setImage(wz::shell::imageNamed(QStringLiteral("DeviceManage_Button_nor")));
    b->setAlternateImage(wz::shell::imageNamed(QStringLiteral("DeviceManage_Button_sel")));
    wz::shell::setTitleColorToColor(b, Qt::black);
    wz::geo::setFrame(b, frame);
    return b;
}

void DevManageDialog::makeButtons(const QRectF &sureFrame, const QRectF &cancelFrame) {
    sureBtn_ = makeDialogSwitchButton("确定", "sureBtn", sureFrame, this);
    sureBtn_->setDefault(true);  // Return and Enter press OK
    cancelBtn_ = makeDialogSwitchButton("取消", "cancelBtn", cancelFrame, this);
    // Only Cancel is wired here; the caller connects OK.
    connect(cancelBtn_, &QPushButton::clicked, this, &QWidget::close);
}

void DevManageDialog::keyPressEvent(QKeyEvent *e) {
    // The form is left only by its buttons: Escape leaves it open.
    if (e->key() == Qt::Key_Escape) {
        // Accepting Escape and returning keeps the base class from ever seeing the key.
        e->accept();
        return;
    }
    TitledDialog::keyPressEvent(e);
}

// ---- device windows

DeviceWindowController::DeviceWindowController(const char *title, bool uidEditable, QWidget *parent)
    : DevManageDialog(title, deviceDialogSize(), parent) {
    setUpAllViews(uidEditable);
}

// The controls are created and placed at the designed frames first, because the fitted widths are
// measured from their fonts.
void DeviceWindowController::setUpAllViews(bool uidEditable) {
    const DeviceDialogLayout l = deviceDialogLayout(width());
    makeButtons(l.sureBtn, l.cancelBtn);
    static const char *const captions[5] = {"区域：", "密码：", "用户名：", "名称：", "UID："};
    for (int row = 0; row < 5; ++row) {
        labels_[row] = makeLabel(captions[row], this);
        wz::geo::setFrame(labels_[row], l.labels[row]);
    }
    // The lambda captures this and makes the virtual call at edit time, after construction has
    // finished, so a subclass override such as the add window's UID rule is the one that runs.
    const auto rule = [this](QLineEdit *f) { controlTextDidChange(f); };

    region_PopBtn_ = new QComboBox(this);
    region_PopBtn_->setObjectName(QStringLiteral("region_PopBtn"));
    // The password and user-name fields get no typing rule.
    password_TF_ = makeField<QMRTextField>(this);
    password_TF_->setObjectName(QStringLiteral("password_TF"));
    password_TF_->setSecure(true);
    userName_TF_ = makeField(this);
    userName_TF_->setObjectName(QStringLiteral("userName_TF"));
    devName_TF_ = makeField(this, rule);
    devName_TF_->setObjectName(QStringLiteral("devName_TF"));
    // The UID field takes a rule only when it is editable; AddNewDeviceWindowController supplies
    // the UID handling in its override.
    devUID_TF_ = makeField(this, uidEditable ? rule : std::function<void(QLineEdit *)>());
    devUID_TF_->setObjectName(QStringLiteral("devUID_TF"));
    // The cast gives the initializer list a single element type, since password_TF_ is a
    // QMRTextField.
    for (QLineEdit *f : {static_cast<QLineEdit *>(password_TF_), userName_TF_, devName_TF_}) setTextColor(f, fieldBlue());
    if (uidEditable) {
        setTextColor(devUID_TF_, fieldBlue());
    } else {
        makeReadOnlyClear(devUID_TF_);
        setTextColor(devUID_TF_, Qt::gray);
    }
    QWidget *const controls[5] = {region_PopBtn_, password_TF_, userName_TF_, devName_TF_, devUID_TF_};
    for (int row = 0; row < 5; ++row) wz::geo::setFrame(controls[row], l.fields[row]);
    // The longest name (a region's in the pop-up, the device's) shown whole;
    // the four rows keep one width, the UID's row no narrower.
    const double name = wz::shell::longestNameWidth(devName_TF_->font(), wz::devmanage::kNameMaxLength);
    // One minField serves all five rows, so the pop-up, the text fields and the UID row are all at
    // least as wide as the wider of the two measurements.
    const DeviceDialogLayout fitted = deviceDialogLayout(
        width(), std::max(wz::shell::controlWidthForText(region_PopBtn_, name), wz::shell::controlWidthForText(devName_TF_, name)));
    for (int row = 0; row < 5; ++row) wz::geo::setFrame(controls[row], fitted.fields[row]);
}

void DeviceWindowController::controlTextDidChange(QLineEdit *field) {
    // The base class applies only the name rule; every other field's text is left as typed.
    if (field == devName_TF_) applyRule(field, wz::devmanage::deviceNameAsTyped);
}

// Null entries are skipped for both lists together, so show_RegsArr_, real_RegsArr_ and the pop-up
// items stay aligned index for index.
void DeviceWindowController::setShow_RegsArr(const QList<std::shared_ptr<DevItem>> &regions) {
    show_RegsArr_.clear();
    real_RegsArr_.clear();
    region_PopBtn_->clear();
    for (const auto &r : regions) {
        if (!r) continue;
        show_RegsArr_.append(wz::devmanage::localizedRegionName(r->regionName));
        real_RegsArr_.append(r->regionName);
    }
    region_PopBtn_->addItems(show_RegsArr_);
}

bool DeviceWindowController::selectRegionTitle(const QString &title) {
    // indexOf returns the first match, so when two regions translate to the same title the earlier
    // one is selected.
    const int i = int(show_RegsArr_.indexOf(title));
    if (i < 0) return false;
    region_PopBtn_->setCurrentIndex(i);
    return true;
}

QString DeviceWindowController::chosenRegion() const {
    const int i = region_PopBtn_->currentIndex();
    // currentIndex is -1 for an empty pop-up, which yields an empty string.
    return i >= 0 && i < real_RegsArr_.size() ? real_RegsArr_.at(i) : QString();
}

AddNewDeviceWindowController::AddNewDeviceWindowController(QWidget *parent)
    : DeviceWindowController("添加设备", true, parent) {
    setUpTitleBarV();
}

void AddNewDeviceWindowController::controlTextDidChange(QLineEdit *field) {
    // The UID is upper-cased and cut to 20 while typing; keepUidCharacters is not applied here.
    if (field == devUID_TF()) applyRule(field, wz::devmanage::uidAsTyped);
    else DeviceWindowController::controlTextDidChange(field);
}

ModifyDeviceWindowController::ModifyDeviceWindowController(QWidget *parent)
    : DeviceWindowController("编辑设备", false, parent) {
    // The password widgets are built now and kept hidden, so switching to the form later only
    // shows and moves widgets.
    setUpChangePasswordViews();
    setUpTitleBarV();
}

QString ModifyDeviceWindowController::passwordRuleText() {
    return localizedString("密码必须同时包含8位以上的大小写字母和数字");
}

// The password form's fields take the rule placeholder whole.
static double passwordFieldWidth(const QWidget *field) {
    // Measures the rule text in the 10-point system font and converts that to the width a control
    // like field needs to show it.
    return wz::shell::controlWidthForText(
        field, QFontMetricsF(wz::shell::systemFont(10)).horizontalAdvance(ModifyDeviceWindowController::passwordRuleText()));
}

void ModifyDeviceWindowController::setUpChangePasswordViews() {
    // The minimum width is measured against password_TF, so that field must already exist, which
    // setUpAllViews in the base constructor guarantees.
    const ChangePasswordLayout l = changePasswordLayout(width(), passwordFieldWidth(password_TF()));
    auto secure = [this](const char *name, const QRectF &frame, bool placeholder) {
        auto *f = new QMRTextField(this);
        f->setObjectName(QString::fromLatin1(name));
        f->setSecure(true);
        if (placeholder) f->setSmallBluePlaceholder(passwordRuleText());
        wz::geo::setFrame(f, frame);
        f->hide();
        return f;
    };
    // The captions cut an over-long translation in the middle.
    auto elide = [](QLabel *label, const QRectF &frame) {
        wz::geo::setFrame(label, frame);
        // The label is framed before eliding because elidedText uses label->width(), which is only
        // correct after setFrame.
        label->setText(label->fontMetrics().elidedText(label->text(), Qt::ElideMiddle, label->width()));
        label->hide();
    };
    surePassWord_label_ = makeLabel("确认密码：", this);
    elide(surePassWord_label_, l.surePassWordLabel);
    newPassWord_label_ = makeLabel("新密码：", this);
    elide(newPassWord_label_, l.newPassWordLabel);
    // a text field used as a caption
    oldPassWord_label_ = new QMRTextField(this);
    oldPassWord_label_->setObjectName(QStringLiteral("oldPassWord_label"));
    oldPassWord_label_->setText(localizedString("旧密码："));
    makeReadOnlyClear(oldPassWord_label_);
    oldPassWord_label_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    oldPassWord_label_->setFont(wz::shell::systemFont(kLabelPoints));
    setTextColor(oldPassWord_label_, wz::shell::lightGrayTextColor());
    wz::geo::setFrame(oldPassWord_label_, l.oldPassWordLabel);
    oldPassWord_label_->hide();

    surePassWord_TF_ = secure("surePassWord_TF", l.surePassWordField, true);
    anewPassWord_TF_ = secure("anewPassWord_TF", l.newPassWordField, true);
    // The old-password field gets no rule placeholder.
    oldPassWord_TF_ = secure("oldPassWord_TF", l.oldPassWordField, false);
}

void ModifyDeviceWindowController::changeUIToRelayoutForChangePwd() {
    // The buttons go back to the device layout's frames, the same ones they were built with.
    const DeviceDialogLayout d = deviceDialogLayout(width());
    wz::geo::setFrame(cancelBtn(), d.cancelBtn);
    wz::geo::setFrame(sureBtn(), d.sureBtn);
    // Row 4's label and the UID field stay visible and only move; the other four device rows are
    // hidden.
    for (QWidget *w : std::initializer_list<QWidget *>{label(0), region_PopBtn(), label(1), password_TF(), label(2),
                                                       userName_TF(), label(3), devName_TF()})
        w->hide();
    for (QWidget *w : std::initializer_list<QWidget *>{surePassWord_label_, surePassWord_TF_, newPassWord_label_,
                                                       anewPassWord_TF_, oldPassWord_label_, oldPassWord_TF_})
        w->show();
    // The width matches the one used in setUpChangePasswordViews, so the UID field lines up with
    // the password fields.
    const ChangePasswordLayout l = changePasswordLayout(width(), passwordFieldWidth(password_TF()));
    wz::geo::setFrame(label(4), l.uidLabel);
    wz::geo::setFrame(devUID_TF(), l.uidField);
    // Only this flag records the switch; no call here restores the device rows.
    changePwdForm_ = true;
}

// ---- region windows

RegionWindowController::RegionWindowController(const char *title, QWidget *parent)
    : DevManageDialog(title, regionDialogSize(), parent) {
    // Both fields are created before the layout is computed, because the fitted width is measured
    // from regionNameTF_'s font.
    belongRegionTF_ = makeField(this);
    belongRegionTF_->setObjectName(QStringLiteral("belongRegionTF"));
    makeReadOnlyClear(belongRegionTF_);
    // read on the window's dark ground, like the captions
    setTextColor(belongRegionTF_, wz::shell::lightGrayTextColor());
    // Only the name field takes a typing rule; the belongs-to field is read-only.
    regionNameTF_ = makeField(this, [](QLineEdit *f) { applyRule(f, wz::devmanage::regionNameAsTyped); });
    regionNameTF_->setObjectName(QStringLiteral("regionNameTF"));
    // the longest region name shown whole in both fields
    const RegionDialogLayout l = regionDialogLayout(
        width(), wz::shell::controlWidthForText(
                     regionNameTF_, wz::shell::longestNameWidth(regionNameTF_->font(), wz::devmanage::kNameMaxLength)));
    makeButtons(l.sureBtn, l.cancelBtn);
    belongRegionLabel_ = makeLabel("所属区域：", this);
    wz::geo::setFrame(belongRegionLabel_, l.belongRegionLabel);
    wz::geo::setFrame(belongRegionTF_, l.belongRegionTF);
    regionNameLabel_ = makeLabel("区域名称：", this);
    wz::geo::setFrame(regionNameLabel_, l.regionNameLabel);
    wz::geo::setFrame(regionNameTF_, l.regionNameTF);
    setUpTitleBarV();
}

AddNewRegionWindowController::AddNewRegionWindowController(QWidget *parent)
    : RegionWindowController("添加区域", parent) {}

ModifyRegionWindowController::ModifyRegionWindowController(QWidget *parent)
    : RegionWindowController("编辑区域", parent) {}

void ModifyRegionWindowController::showEvent(QShowEvent *e) {
    RegionWindowController::showEvent(e);
    // Focus is set after the base class has handled the show.
    regionNameTF()->setFocus();  // typing starts in the name
}
