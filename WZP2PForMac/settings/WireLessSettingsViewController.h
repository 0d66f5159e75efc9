#pragma once
// The Wi-Fi page of one camera: its current setting, a scan of the networks
// it sees (the plain reply, or the extended one in packets), and a test or a
// set of a network in the plain or the long form. A camera that takes a new
// network may drop its session before it answers: a 5 s watch ends the wait
// when the camera is no longer logged in, and the wait's time-out ends it
// when the camera stays logged in but never answers. Keys are masked, never
// logged, and a key or SSID too long for its field is refused, never cut.
#include "WZP2PForMac/settings/DeviceSettingsPage.h"
#include "WZP2PForMac/shell/CustomTableView.h"
#include "WZP2PForMac/shell/QMRButton.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QSlider>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <vector>

class CircleBorderView;

class QStandardItemModel;
class WifiAp;
class WifiParam;

class WireLessSettingsViewController : public DeviceSettingsPage {
    Q_OBJECT
public:
    explicit WireLessSettingsViewController(QWidget *parent = nullptr);
    ~WireLessSettingsViewController() override;

    // ---- actions
    void clickToSearchTheWifis();
    void clickToTestTheWifi();
    void clickToSetTheSelectWifi();
    // Takes a row of the scan list into the selection box.
    bool tableViewShouldSelectRow(int row);

    // ---- the watch
    void setUpTheTimeCountTimer();
    void repeatCountTime();
    void removeTheTimeCountTimer();
    bool isWatching() const { return fiveSecDealTimer_ != nullptr; }
    static std::chrono::milliseconds watchInterval();
    static void setWatchInterval(std::chrono::milliseconds interval);

    // ---- tables
    const QStringList &connectWay_Arr() const { return connectWay_Arr_; }
    const QStringList &safeType_Arr() const { return safeType_Arr_; }
    // Clamped lookups: below the table the first text, past it the last.
    QString connectWayText(int mode) const;
    QString safeTypeText(int encType) const;

    // ---- state
    const std::vector<std::shared_ptr<WifiAp>> &allDataArr() const { return allDataArr_; }
    const std::shared_ptr<WifiParam> &settingWifiParam() const { return settingWifiParam_; }
    double searchProgress() const;

    // ---- controls (null while the page is not shown)
    CustomTableView *searchWifi_TabV() const { return searchWifi_TabV_; }
    QMRButton *search_Btn() const { return search_Btn_; }
    QMRButton *wifiTest_Btn() const { return wifiTest_Btn_; }
    QMRButton *set_Btn() const { return set_Btn_; }
    QLineEdit *ssid_TF() const { return ssid_TF_; }
    QComboBox *connectWay_PopBtn() const { return connectWay_PopBtn_; }
    QComboBox *safeType_PopBtn() const { return safeType_PopBtn_; }
    QLineEdit *secretKey_TF() const { return secretKey_TF_; }
    QLineEdit *sureSecretKey_TF() const { return sureSecretKey_TF_; }
    // The text of a cell of the scan list.
    QString cellText(int row, int column) const;

    // ---- layout, Qt's top-left points, for a page `width` wide
    static bool isNarrow(double pageWidth) { return pageWidth < 458.33; }
    static QRectF connectBoxFrame(double pageWidth);

protected:
    void pageWillAppear() override;
    void pageWillDisappear() override;
    ReplyHandler replyHandler() const override;

private:
    // The extended scan's entries, gathered on the receive thread until the
    // packet that ends the scan.
    struct Gather;
    enum class Pending { None, Test, Set };

    void getDatasFirstTime();
    void setUpWiFIConnectsViews();
    void setUpTheSelectWifiViews(CircleBorderView *box, double top);
    void reloadList();
    void refreshListLater(std::chrono::milliseconds delay);
    void refrenshNowWifiInfos(const std::shared_ptr<WifiParam> &current);
    void appendPlainScan(const std::vector<std::shared_ptr<WifiAp>> &entries);
    void onScanFailed(bool emptyList);
    void onExtendedPacket(double progress, const std::shared_ptr<std::vector<std::shared_ptr<WifiAp>>> &complete);
    void testOrSet(bool test);
    void onTestOrSetReply(int code, bool ok);
    void endTestOrSet();
    void enableLater(QMRButton *a, QMRButton *b);

    QStringList connectWay_Arr_, safeType_Arr_;
    std::vector<std::shared_ptr<WifiAp>> allDataArr_;
    std::shared_ptr<WifiParam> settingWifiParam_;
    std::shared_ptr<Gather> gather_;
    Pending pending_ = Pending::None;
    int pendingCode_ = 0;
    QPointer<QTimer> fiveSecDealTimer_;

    QPointer<CircleBorderView> wifiConnect_V_, selectWifi_V_;
    QPointer<CustomTableView> searchWifi_TabV_;
    QStandardItemModel *listModel_ = nullptr;
    QPointer<QSlider> searchProgress_Slider_, testProgress_Slider_;
    QPointer<QMRButton> search_Btn_, wifiTest_Btn_, set_Btn_;
    QPointer<QLineEdit> ssid_TF_, secretKey_TF_, sureSecretKey_TF_;
    QPointer<QComboBox> connectWay_PopBtn_, safeType_PopBtn_;
};
