#pragma once
// Step two: the cameras found on the LAN, one row each, with Sort, Refresh,
// a double click to the camera's web page and the choice of a camera.
#include "Lanscout/DeviceTable.h"
#include "Lanscout/PWLabel.h"
#include "Lanscout/StepViewController.h"
#include "Lanscout/WizardNotifications.h"
#include "LanscoutSDK/sendBrocast/LanscoutSDK.h"

#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include <memory>

namespace lanscout::ui {

class StepTwoViewController : public StepViewController {
    Q_OBJECT
public:
    // A search ends by itself after this long; Refresh waits this long
    // before it searches again.
    static constexpr int kSearchMs = 10000;
    static constexpr int kRefreshPauseMs = 1000;

    explicit StepTwoViewController(QWidget *parent = nullptr);
    ~StepTwoViewController() override;

    void viewWillAppear() override;
    void viewDidAppear() override;
    void viewDidDisappear() override;
    void updateViewConstraints() override;

    void reciveSearchDevice(const WzSearchResultPtr &result);
    void beginSearchDev();
    void autoEndSearch();
    void refreshWIFILists();
    void sortWIFILists();
    void reloadMyTable();
    void doubleClick();
    void tableViewSelectionDidChange();

    const DeviceList &dataSource() const { return model_->dataSource(); }
    WzSearchResultPtr selectedRes() const { return selectedRes_; }
    void setSelectedRes(WzSearchResultPtr r) { selectedRes_ = std::move(r); }
    QTableView *tableView() const { return tableView_; }
    QPushButton *sortBtn() const { return sortBtn_; }
    QPushButton *refreshBtn() const { return refreshBtn_; }
    DeviceTableModel *model() const { return model_; }
    const QTimer &autoEndTimer() const { return autoEnd_; }

    // Frames in bottom-left points for a page of `size` (the table's scroll
    // view and buttons within the panel).
    struct Layout {
        QRectF mainView, tipsLab, refreshBtn, sortBtn, tableViewScrollView;
    };
    static Layout layoutFor(const QSizeF &size);

private:
    class SearchReceiver;
    void refreshFrame();
    void selectRow(int row);

    bool isFristEnter_ = false;
    QWidget *mainView_;
    PWLabel *tipsLab_;
    QPushButton *sortBtn_;
    QPushButton *refreshBtn_;
    QTableView *tableView_;
    DeviceTableModel *model_;
    WzSearchResultPtr selectedRes_;
    QTimer autoEnd_;
    QTimer restart_;
    std::shared_ptr<SearchReceiver> receiver_;
};

}  // namespace lanscout::ui
