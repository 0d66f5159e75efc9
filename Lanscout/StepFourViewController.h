#pragma once
// Step four: a waiting bar until the first set-up result, then the
// answering camera's address as a button to its web page.
#include "Lanscout/PWLabel.h"
#include "Lanscout/StepViewController.h"
#include "LanscoutSDK/sendBrocast/WzSearchResult.h"

#include <QPropertyAnimation>
#include <QPushButton>

#include <memory>

namespace lanscout::ui {

class StepFourViewController : public StepViewController {
    Q_OBJECT
public:
    static constexpr int kGrowMs = 8000;

    explicit StepFourViewController(QWidget *parent = nullptr);

    void viewWillAppear() override;
    void viewDidDisappear() override;
    void updateViewConstraints() override { refreshFrame(); }

    void beginChangeColor();
    void stopAnimationAndHidden();
    // No camera answered: the bar stops and the page says so.
    void showNoAnswer();
    void clickJump();

    WzSearchResultPtr selectresult() const { return selectresult_; }
    void setSelectresult(WzSearchResultPtr r) { selectresult_ = std::move(r); }
    bool couldShow = false;
    int isStop = 1;
    bool hasRecvResult = false;

    QPushButton *centerBtn() const { return centerBtn_; }
    QWidget *waitV() const { return waitV_; }
    QWidget *colorV() const { return colorV_; }
    PWLabel *mainToplab() const { return mainToplab_; }

    struct Layout {
        QRectF mainV;                              // in the page
        QRectF mainToplab, centerBtn, mainBotlab;  // in mainV; waitV lies on centerBtn
    };
    static Layout layoutFor(const QSizeF &size);

private:
    void refreshFrame();
    void setFillWidth(qreal width);

    QWidget *mainV_;
    PWLabel *mainToplab_, *mainBotlab_;
    QPushButton *centerBtn_;
    QWidget *waitV_, *colorV_;
    QPropertyAnimation *grow_;
    QPropertyAnimation *pulse_;
    WzSearchResultPtr selectresult_;
};

}  // namespace lanscout::ui
