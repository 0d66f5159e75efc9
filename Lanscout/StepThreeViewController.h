#pragma once
// Step three: the chosen camera's current network settings, and a form to
// change them, its name, its web port and the login to send them with.
#include "Lanscout/PWLabel.h"
#include "Lanscout/PWTextFiled.h"
#include "Lanscout/StepViewController.h"
#include "Lanscout/WizardNotifications.h"
#include "LanscoutSDK/sendBrocast/LanscoutSDK.h"

#include <QCheckBox>
#include <QPushButton>

#include <optional>

namespace lanscout::ui {

class StepThreeViewController : public StepViewController {
    Q_OBJECT
public:
    // Next sends this long after it moved the wizard on.
    static constexpr int kSendDelayMs = 200;

    explicit StepThreeViewController(QWidget *parent = nullptr);

    // A new record (a new choice of device) drops what was typed for the last.
    void setSelectResultCamera(WzSearchResultPtr record) {
        if (record != selectResultCamera_) {
            typed_.reset();
            sentDhcp_.reset();
            answers_ = Answers::None;
            cameraDhcp_ = record ? record->dhcp : 0;
        }
        selectResultCamera_ = std::move(record);
    }
    WzSearchResultPtr selectResultCamera() const { return selectResultCamera_; }
    // An answer to a command of the last send, by its result code (none
    // came: a failure).
    void sendAnswered(unsigned long code, bool success);

    void viewWillAppear() override;
    void updateViewConstraints() override { refreshFrame(); }

    void clickDHCPbtn();
    void resetPwdBack();
    void beginNextStep();
    void doSendNextStep(bool withPort);
    // The relay of a segment's text change to the rows' notifications.
    void controlTextDidChange(QObject *field);

    QCheckBox *DCHPBtn() const { return DCHPBtn_; }
    QCheckBox *Current_DCHPBtn() const { return Current_DCHPBtn_; }
    QPushButton *changeBackBtn() const { return changeBackBtn_; }
    QPushButton *wifiSetBtn() const { return wifiSetBtn_; }
    PWLabel *currentIPLab() const { return currentIPLab_; }
    PWLabel *centerTitleLab() const { return centerTitleLab_; }
    PWTextFiled *ipTF() const { return ipTF_; }
    PWTextFiled *maskTF() const { return maskTF_; }
    PWTextFiled *gatTF() const { return gatTF_; }
    PWTextFiled *portTF() const { return portTF_; }
    PWTextFiled *nameTF() const { return nameTF_; }
    PWTextFiled *userTF() const { return userTF_; }
    PWTextFiled *pwdTF() const { return pwdTF_; }
    PWTextFiled *Current_ipTF() const { return Current_ipTF_; }
    PWTextFiled *Current_maskTF() const { return Current_maskTF_; }
    PWTextFiled *Current_gatTF() const { return Current_gatTF_; }
    PWTextFiled *Current_macTF() const { return Current_macTF_; }
    PWTextFiled *Current_nameTF() const { return Current_nameTF_; }
    PWTextFiled *Current_portTF() const { return Current_portTF_; }

    // Frames in bottom-left points for a page of `size`: the panels in the
    // page, the controls in their panel.
    struct Layout {
        QRectF topMainView, bottomView, bbotLab;
        QRectF currentIPLab, DCHPBtn, textTopBGV;  // in the upper panel
        QRectF top[8];     // in textTopBGV: ip, mask, gateway, port | name, user, password, reset button
        QRectF bottom[8];  // in the lower panel: ip, mask, gateway, MAC | name, port, DHCP, (unused)
    };
    static Layout layoutFor(const QSizeF &size);

private:
    void refreshFrame();
    void refreshTopTF();
    void refreshCurrentData();
    void showTyped(const WzSearchResult &form);
    // Alerts about a value no command may carry; true when there was one.
    bool refuse(const SetCheck &check);
    std::shared_ptr<LanscoutSDK> sdk() const;

    WzSearchResultPtr selectResultCamera_;
    // The form as last sent: back on this step it shows what the user typed,
    // also after a failure put the record's old values back. Once every
    // answer to that send was a success it is dropped, and the page starts
    // from the record again.
    WzSearchResultPtr typed_;
    enum class Answers { None, AllSucceeded, SomeFailed };
    Answers answers_ = Answers::None;
    // The camera's DHCP state as found, or as the camera last acknowledged
    // in answer to the network settings: showings rewrite the record's, while
    // the current-value column keeps showing this.
    int cameraDhcp_ = 0;
    // The DHCP state the last send carried, kept apart from the typed form,
    // which a showing drops: the camera may acknowledge it later.
    std::optional<int> sentDhcp_;
    QWidget *topMainView_, *bottomView_, *textTopBGV_;
    PWLabel *currentIPLab_, *centerTitleLab_, *bbotLab_;
    QCheckBox *DCHPBtn_, *Current_DCHPBtn_;
    QPushButton *wifiSetBtn_, *changeBackBtn_;
    PWTextFiled *ipTF_, *maskTF_, *gatTF_, *portTF_, *nameTF_, *userTF_, *pwdTF_;
    PWTextFiled *Current_ipTF_, *Current_maskTF_, *Current_gatTF_, *Current_macTF_, *Current_nameTF_,
        *Current_portTF_;
    Observations observations_;
};

}  // namespace lanscout::ui
