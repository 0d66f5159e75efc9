/*
 * Runs the network set-up step for the chosen camera record. A lower panel shows the camera's
 * current values read-only. An upper form is prefilled from the record, or from what was last
 * sent, on each showing. beginNextStep (also reached through the kClickSettingStep notification)
 * checks the form against every command it will send, writes the accepted values into the shared
 * record, moves the wizard on and sends after kSendDelayMs. sendAnswered tracks the answers, and
 * their outcome decides whether the typed form survives the next showing. The DHCP tick, the
 * record's dhcp field, cameraDhcp_ and sentDhcp_ are kept apart on purpose.
 */
#include "Lanscout/StepThreeViewController.h"

#include "Lanscout/Interaction.h"
#include "Lanscout/LanscoutDeployment.h"
#include "Lanscout/LanscoutStrings.h"
#include "Lanscout/LanscoutStyle.h"
#include "Lanscout/PWCreatAndTools.h"
#include "uikit/Geometry.h"

#include <QLineEdit>
#include <QTimer>

namespace lanscout::ui {
namespace {

QCheckBox *dhcpBox(QWidget *parent)
{
    auto *box = new QCheckBox(QStringLiteral("DHCP"), parent);
    box->setFont(systemFont(14));
    applyCheckBoxLook(box);
    return box;
}

// The two columns of four rows that both panels share.
void formRows(const QSizeF &area, QRectF out[8])
{
    // Worked case for a 400 × 225 area: each column is (400 − 80) / 2 = 160 wide and each row (225
    // − 25) / 4 = 50 high.
    const qreal margin = 20, gap = 5;
    const qreal colW = (area.width() - 4 * margin) / 2;
    const qreal rowH = (area.height() - 2 * gap - 3 * gap) / 4;
    for (int col = 0; col < 2; ++col) {
        const qreal x = col == 0 ? margin : area.width() / 2 + margin;
        // Coordinates are bottom-left, so row 0 is the top row: in the same case the rows sit at y
        // = 170, 115, 60 and 5, and column 1 starts at x = 220. Column 0 fills out[0..3] and
        // column 1 fills out[4..7].
        for (int row = 0; row < 4; ++row)
            out[col * 4 + row] = QRectF(x, area.height() - gap - (row + 1) * rowH - row * gap, colW, rowH);
    }
}

QString ofPort(qint64 port) { return QString::number(port); }

// The form title of a record field the checks name.
QString titleOfField(const QString &field)
{
    // Both DNS fields share one title; any field not listed gets the literal title "UID".
    static const QHash<QString, const char *> titles = {
        {"ip", "IPAddr_text"},      {"mask", "mask_text"},    {"gateway", "Renet_text"}, {"fnds", "dns_text"},
        {"sdns", "dns_text"},       {"name", "devName_text"}, {"port", "port_text"},     {"dduser", "account_text"},
        {"ddpwd", "pwd_text"},
    };
    const auto it = titles.find(field);
    return it == titles.end() ? QStringLiteral("UID") : lsText(it.value());
}

}  // namespace

StepThreeViewController::StepThreeViewController(QWidget *parent) : StepViewController(parent)
{
    // The wizard's settings-step click arrives as this notification and runs the same path as
    // Next.
    observations_.add(kClickSettingStep, [this](const wz::Notification &) { beginNextStep(); });

    topMainView_ = new BorderedPanel(this);
    bottomView_ = new BorderedPanel(this);
    bbotLab_ = PWCreatAndTools::creatLabelWithFrame(QRectF(0, 0, 100, 40), systemFont(15), 1, lsText("TipTitle3"),
                                                    Qt::AlignLeft, this);

    currentIPLab_ = PWCreatAndTools::creatLabelWithFrame(
        QRectF(0, 0, 200, 30), systemFont(14.5), 1,
        QStringLiteral("Local IP  ") + PWCreatAndTools::getDeviceIPAddress(), Qt::AlignRight, topMainView_);
    centerTitleLab_ = PWCreatAndTools::creatLabelWithFrame(QRectF(0, 0, 200, 40), systemFont(14.5, true), 2, {},
                                                           Qt::AlignLeft, topMainView_);
    DCHPBtn_ = dhcpBox(topMainView_);
    connect(DCHPBtn_, &QCheckBox::clicked, this, [this] { clickDHCPbtn(); });
    wifiSetBtn_ = new QPushButton(QStringLiteral("Wifi设置"), topMainView_);
    textTopBGV_ = new QWidget(topMainView_);

    const auto field = [](QWidget *parent, int groups, int tag, quint64 kind, const char *title) {
        auto *f = new PWTextFiled(QRectF(0, 0, 300, 45), groups, tag, kind, parent);
        f->setTitleText(lsText(title));
        return f;
    };
    // Tags 8–14 name the form's rows; the first argument is the row's number of segments, four for
    // dotted addresses.
    ipTF_ = field(textTopBGV_, 4, 8, kOctets, "IPAddr_text");
    maskTF_ = field(textTopBGV_, 4, 9, kOctets, "mask_text");
    gatTF_ = field(textTopBGV_, 4, 10, kOctets, "Renet_text");
    portTF_ = field(textTopBGV_, 1, 11, kDigits, "port_text");
    nameTF_ = field(textTopBGV_, 1, 12, kFreeText, "devName_text");
    userTF_ = field(textTopBGV_, 1, 13, kFreeText, "account_text");
    pwdTF_ = field(textTopBGV_, 1, 14, kFreeText, "pwd_text");
    pwdTF_->TFView()->segment(0)->setEchoMode(QLineEdit::Password);
    // Every segment's edits go through the relay to its row's rule.
    for (PWTextFiled *f : {ipTF_, maskTF_, gatTF_, portTF_, nameTF_, userTF_, pwdTF_}) {
        for (int i = 0; i < f->TFView()->TFNum(); ++i) {
            QLineEdit *segment = f->TFView()->segment(i);
            connect(segment, &QLineEdit::textEdited, this, [this, segment] { controlTextDidChange(segment); });
        }
    }
    changeBackBtn_ = new QPushButton(lsText("resetPWD_btn"), textTopBGV_);
    connect(changeBackBtn_, &QPushButton::clicked, this, [this] { resetPwdBack(); });

    Current_ipTF_ = field(bottomView_, 4, 21, kOctets, "IPAddr_text");
    Current_maskTF_ = field(bottomView_, 4, 22, kOctets, "mask_text");
    Current_gatTF_ = field(bottomView_, 4, 23, kOctets, "Renet_text");
    Current_macTF_ = field(bottomView_, 1, 24, kOctets, "mac_text");
    Current_nameTF_ = field(bottomView_, 1, 25, kFreeText, "devName_text");
    Current_portTF_ = field(bottomView_, 1, 26, kDigits, "port_text");
    // The lower panel only displays values, so all of its rows and its DHCP box are disabled.
    for (PWTextFiled *f : {Current_ipTF_, Current_maskTF_, Current_gatTF_, Current_macTF_, Current_nameTF_,
                           Current_portTF_})
        f->TFView()->changeEnable(false);
    Current_DCHPBtn_ = dhcpBox(bottomView_);
    Current_DCHPBtn_->setEnabled(false);
    refreshFrame();
}

StepThreeViewController::Layout StepThreeViewController::layoutFor(const QSizeF &size)
{
    const qreal W = size.width(), H = size.height();
    Layout l;
    l.bbotLab = QRectF(50, 20, W - 100, 40);
    // Here top() is the rectangle's y, so lowerBottom = 20 + 40 + 10 = 70.
    const qreal lowerBottom = l.bbotLab.top() + l.bbotLab.height() + 10;
    // For H = 820: (820 − 50 − 70) × 3/7 = 300, so the lower panel is 300 high at y = 70, and the
    // upper one is 400 high at y = 390, ending 30 below the top. Clamped at 0 on very short pages.
    const qreal lowerH = qMax<qreal>(0, (H - 30 - 20 - lowerBottom) * 3 / 7);
    l.bottomView = QRectF(20, lowerBottom, W - 40, lowerH);
    l.topMainView = QRectF(20, lowerBottom + lowerH + 20, W - 40, lowerH * 4 / 3);
    const QSizeF up = l.topMainView.size();
    l.currentIPLab = QRectF(10, up.height() - 35, up.width() / 4 - 20, 30);
    l.DCHPBtn = QRectF(up.width() / 4, up.height() - 35, 100, 30);
    l.textTopBGV = QRectF(0, 0, up.width(), up.height() - 40);
    formRows(l.textTopBGV.size(), l.top);
    // The reset button in the password field's column, under it, 40 from
    // the right edge.
    const QRectF slot = l.top[7];
    // The reset button replaces the password column's last slot: 160 × 30, vertically centred on
    // that slot, 40 from the right edge.
    l.top[7] = QRectF(l.textTopBGV.width() - 40 - 160, slot.center().y() - 15, 160, 30);
    formRows(l.bottomView.size(), l.bottom);
    const QRectF dhcp = l.bottom[6];
    // The DHCP box takes the lower panel's seventh slot, shifted right by a quarter of the slot's
    // width, at a fixed 100 × 30.
    l.bottom[6] = QRectF(dhcp.left() + dhcp.width() / 4, dhcp.center().y() - 15, 100, 30);
    return l;
}

void StepThreeViewController::refreshFrame()
{
    const Layout l = layoutFor(size());
    wz::geo::setFrame(topMainView_, l.topMainView);
    wz::geo::setFrame(bottomView_, l.bottomView);
    wz::geo::setFrame(bbotLab_, l.bbotLab);
    wz::geo::setFrame(currentIPLab_, l.currentIPLab);
    // The title label shares the local-IP label's frame.
    wz::geo::setFrame(centerTitleLab_, l.currentIPLab);
    wz::geo::setFrame(DCHPBtn_, l.DCHPBtn);
    // The Wi-Fi button sits 120 to the right of the DHCP box.
    wz::geo::setFrame(wifiSetBtn_, l.DCHPBtn.translated(120, 0));
    wz::geo::setFrame(textTopBGV_, l.textTopBGV);
    QWidget *top[8] = {ipTF_, maskTF_, gatTF_, portTF_, nameTF_, userTF_, pwdTF_, changeBackBtn_};
    QWidget *bottom[7] = {Current_ipTF_,   Current_maskTF_, Current_gatTF_,  Current_macTF_,
                          Current_nameTF_, Current_portTF_, Current_DCHPBtn_};
    for (int i = 0; i < 8; ++i)
        wz::geo::setFrame(top[i], l.top[i]);
    // Only seven lower frames are used; the eighth stays unassigned.
    for (int i = 0; i < 7; ++i)
        wz::geo::setFrame(bottom[i], l.bottom[i]);
}

std::shared_ptr<LanscoutSDK> StepThreeViewController::sdk() const { return PWCreatAndTools::sharedSDK(); }

void StepThreeViewController::viewWillAppear()
{
    centerTitleLab_->hide();
    wifiSetBtn_->hide();
    // Without a record the page keeps its old values and only the two hidden controls change.
    if (!selectResultCamera_)
        return;
    // A send that every answer accepted is done with, so the form starts again from the record.
    if (answers_ == Answers::AllSucceeded) {
        typed_.reset();
        answers_ = Answers::None;
    }
    const WzSearchResult &r = *selectResultCamera_;
    centerTitleLab_->setText(
        QStringLiteral("软件自动为%1找到可用的网络设置，我们建议你只使用它，你也可以手动修改它").arg(r.name));
    refreshTopTF();
    nameTF_->TFView()->setString(r.name);
    // The login rows start from factoryAccount and factoryPassword, not the record, unless a typed
    // form replaces them just below.
    userTF_->TFView()->setString(factoryAccount());
    pwdTF_->TFView()->setString(factoryPassword());
    if (typed_)
        showTyped(*typed_);
    refreshCurrentData();
    // Every showing starts with DHCP off, in the form and in the record, so
    // that the address rows are open for typing; what was typed for a send
    // comes back with its DHCP tick, the rows as that tick leaves them.
    DCHPBtn_->setChecked(typed_ && typed_->dhcp == 1);
    clickDHCPbtn();
}

void StepThreeViewController::refreshTopTF()
{
    const WzSearchResult &r = *selectResultCamera_;
    ipTF_->TFView()->setString(r.ip);
    maskTF_->TFView()->setString(r.mask);
    gatTF_->TFView()->setString(r.gateway);
    portTF_->TFView()->setString(ofPort(r.port));
}

void StepThreeViewController::showTyped(const WzSearchResult &form)
{
    ipTF_->TFView()->setString(form.ip);
    maskTF_->TFView()->setString(form.mask);
    gatTF_->TFView()->setString(form.gateway);
    portTF_->TFView()->setString(ofPort(form.port));
    nameTF_->TFView()->setString(form.name);
    userTF_->TFView()->setString(form.dduser);
    pwdTF_->TFView()->setString(form.ddpwd);
}

void StepThreeViewController::refreshCurrentData()
{
    const WzSearchResult &r = *selectResultCamera_;
    Current_ipTF_->TFView()->setString(r.ip);
    Current_maskTF_->TFView()->setString(r.mask);
    Current_gatTF_->TFView()->setString(r.gateway);
    Current_macTF_->TFView()->setString(r.mac);
    Current_nameTF_->TFView()->setString(r.name);
    Current_portTF_->TFView()->setString(ofPort(r.port));
    // Shows cameraDhcp_, not the record's dhcp, which showings and the form's tick overwrite.
    Current_DCHPBtn_->setChecked(cameraDhcp_ == 1);
    Current_DCHPBtn_->setEnabled(false);
}

void StepThreeViewController::sendAnswered(unsigned long code, bool success)
{
    // The network settings carry DHCP: the camera has it once it says so,
    // also when it says so after the user came back to this step.
    if (success && sentDhcp_ && setCommandTypeOf(code) == SET_NETINFO) {
        cameraDhcp_ = *sentDhcp_;
        Current_DCHPBtn_->setChecked(cameraDhcp_ == 1);
    }
    // Answers are tracked only while a typed form exists. A single failure sticks until the next
    // send resets the state, while successes keep AllSucceeded.
    if (!typed_ || answers_ == Answers::SomeFailed)
        return;
    answers_ = success ? Answers::AllSucceeded : Answers::SomeFailed;
}

void StepThreeViewController::clickDHCPbtn()
{
    if (selectResultCamera_)
        selectResultCamera_->dhcp = DCHPBtn_->isChecked() ? 1 : 0;
    // A ticked DHCP box locks the address, mask, gateway and port rows; clearing it opens them
    // again.
    const bool fixed = !DCHPBtn_->isChecked();
    for (PWTextFiled *f : {ipTF_, maskTF_, gatTF_, portTF_})
        f->TFView()->changeEnable(fixed);
}

void StepThreeViewController::controlTextDidChange(QObject *field)
{
    const int tag = tagOf(field);
    // Tags are grouped by tens and scaled by 15: tags 8 and 9 post "input0", tags 10–14 post
    // "input15", and tags 21–26 post "input30".
    wz::NotificationCenter::defaultCenter().post(QStringLiteral("input%1").arg(tag / 10 * 15), field);
}

bool StepThreeViewController::refuse(const SetCheck &check)
{
    if (check.ok())
        return false;
    // The field's title fills in the empty-value and bad-field texts; the too-long text takes no
    // argument.
    const QString text = check.refusal == SetRefusal::TooLong
                             ? lsText("tooLong_tip")
                             : (check.refusal == SetRefusal::EmptyValue ? lsText("emptyField_tip")
                                                                        : lsText("badField_tip"))
                                   .arg(titleOfField(check.field));
    interaction().runAlert(this, {AlertSpec::Warning, lsText("tip_title"), text, {lsText("OK")}});
    return true;
}

void StepThreeViewController::beginNextStep()
{
    if (!selectResultCamera_)
        return;
    // Port text that does not parse as a number compares as 0. A port equal to the record's means
    // no port command and no reboot warning.
    if (selectResultCamera_->port == portTF_->TFView()->myRealString().toLongLong()) {
        doSendNextStep(false);
        return;
    }
    const int answer = interaction().runAlert(
        this, {AlertSpec::Critical, lsText("tip_title"), lsText("portReboot_tip"), {lsText("OK"), lsText("Cancel_btn")}});
    // Only an answer of 0 sends, with the port; any other answer leaves everything as it was.
    if (answer == 0)
        doSendNextStep(true);
}

void StepThreeViewController::doSendNextStep(bool withPort)
{
    if (!selectResultCamera_)
        return;
    // The form as the commands would carry it; nothing is written or sent
    // unless every command can carry it.
    WzSearchResultPtr form = selectResultCamera_->copy();
    form->ip = ipTF_->TFView()->myRealString();
    form->mask = maskTF_->TFView()->myRealString();
    form->gateway = gatTF_->TFView()->myRealString();
    form->dduser = userTF_->TFView()->myRealString();
    form->ddpwd = pwdTF_->TFView()->myRealString();
    form->name = nameTF_->TFView()->myRealString();
    form->dhcp = DCHPBtn_->isChecked() ? 1 : 0;
    const qint64 newPort = portTF_->TFView()->myRealString().toLongLong();
    // The port is checked on a separate copy, so the form that seeds typed_ and the record keeps
    // the old port until the port command goes out.
    WzSearchResult withNewPort = *form;
    withNewPort.port = newPort;
    // Checking stops at the first refusal, so at most one alert is shown and nothing is written.
    if (refuse(checkSetCommand(SET_NETINFO, *form)) || refuse(checkSetCommand(SET_NAME, *form)) ||
        (withPort && refuse(checkSetCommand(SET_PORT, withNewPort))))
        return;

    // The typed form keeps the new port, so a later showing displays it even though the record
    // does not yet have it.
    typed_ = form->copy();
    typed_->port = newPort;
    sentDhcp_ = form->dhcp;
    answers_ = Answers::None;
    WzSearchResult &r = *selectResultCamera_;
    r.ip = form->ip;
    r.mask = form->mask;
    r.gateway = form->gateway;
    r.dduser = form->dduser;
    r.ddpwd = form->ddpwd;
    r.name = form->name;
    // The record is overwritten before sending; its port is left alone here.
    r.dhcp = form->dhcp;
    // The wizard moves on at once, and the commands follow kSendDelayMs later.
    postNotification(kGotoSend);
    const WzSearchResultPtr record = selectResultCamera_;
    std::shared_ptr<LanscoutSDK> facade = sdk();
    // The lambda holds its own shared pointers to the record and the SDK, and Qt drops the call if
    // this page is destroyed first. The record's port changes only just before the port command,
    // so the network and name commands carry the old port.
    QTimer::singleShot(kSendDelayMs, this, [record, facade, withPort, newPort] {
        facade->sendSetNetInfo(record);
        facade->sendSetDevName(record);
        if (withPort) {
            record->port = newPort;
            facade->sendSetPort(record);
        }
    });
}

void StepThreeViewController::resetPwdBack()
{
    if (!selectResultCamera_)
        return;
    // The reset carries the login the user confirms, not what the record
    // happened to hold (the search reply's DDNS login).
    const int answer = interaction().runAlert(this, {AlertSpec::Warning, lsText("tip_title"),
                                                     lsText("resetConfirm_tip"), {lsText("OK"), lsText("Cancel_btn")}});
    if (answer != 0)
        return;
    WzSearchResultPtr form = selectResultCamera_->copy();
    form->dduser = userTF_->TFView()->myRealString();
    form->ddpwd = pwdTF_->TFView()->myRealString();
    // A refusal leaves the record's login untouched; only an accepted login is written into the
    // record and sent.
    if (refuse(checkSetCommand(SET_RESETUSER, *form)))
        return;
    selectResultCamera_->dduser = form->dduser;
    selectResultCamera_->ddpwd = form->ddpwd;
    sdk()->sendResetUserInfo(selectResultCamera_);
}

}  // namespace lanscout::ui
