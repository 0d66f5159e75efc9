#pragma once
// The wizard container: the four steps, Back, Next and Cancel under them,
// the chosen camera as found and as the working copy the steps edit, and
// the announcement of each set-up result.
#include "Lanscout/StepFourViewController.h"
#include "Lanscout/StepOneViewController.h"
#include "Lanscout/StepThreeViewController.h"
#include "Lanscout/StepTwoViewController.h"
#include "Lanscout/WizardNotifications.h"

#include <QPushButton>

#include <memory>

namespace lanscout::ui {

class rootViewController : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSteps = 4;

    explicit rootViewController(QWidget *parent = nullptr);
    ~rootViewController() override;

    void updateViewConstraints();

    void clickNextStep();
    void clickLastStep();
    void clickCancel();
    void transNextView();
    void changeNextBtn(const wz::Notification &notification);
    void cleanSelected();
    // A set-up result, on the receiver thread that matched the answer: the
    // work runs on the main thread while that thread waits.
    void returnSendBackResult(unsigned long code, bool isSucces, const QString &rebackip);
    // No answer came for the command of this kind (its broadcast code).
    void returnSendNoAnswer(unsigned long code);
    // Puts back, from the record as found, the fields the failed command
    // was to change.
    void dealWithFailedData(unsigned long code);
    static QString prepareStr(unsigned long code);

    int currentIndex() const { return currentIndex_; }
    QPushButton *lastStepBtn() const { return lastStepBtn_; }
    QPushButton *nextStepBtn() const { return nextStepBtn_; }
    QPushButton *cancelBtn() const { return cancelBtn_; }
    StepOneViewController *oneVC() const { return oneVC_; }
    StepTwoViewController *twoVC() const { return twoVC_; }
    StepThreeViewController *threeVC() const { return threeVC_; }
    StepFourViewController *fourVC() const { return fourVC_; }
    StepViewController *currentStep() const { return vcArray_.value(currentIndex_); }
    WzSearchResultPtr sourceSelectResultCamera() const { return sourceSelectResultCamera_; }
    WzSearchResultPtr rootSelectResultCamera() const { return rootSelectResultCamera_; }

    // The buttons' frames and the steps' frame, bottom-left, for a
    // container of `size`.
    struct Layout {
        QRectF lastStepBtn, nextStepBtn, cancelBtn, step;
    };
    static Layout layoutFor(const QSizeF &size);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    class ResultReceiver;
    void transition(int from, int to);
    void handleResult(unsigned long code, bool success, const QString &address);
    void announce(bool success, const QString &result, const QString &detail);

    int currentIndex_ = 0;
    bool appeared_ = false;
    QPushButton *lastStepBtn_, *nextStepBtn_, *cancelBtn_;
    StepOneViewController *oneVC_;
    StepTwoViewController *twoVC_;
    StepThreeViewController *threeVC_;
    StepFourViewController *fourVC_;
    QList<StepViewController *> vcArray_;
    WzSearchResultPtr sourceSelectResultCamera_;
    WzSearchResultPtr rootSelectResultCamera_;
    std::shared_ptr<ResultReceiver> receiver_;
    Observations observations_;
};

}  // namespace lanscout::ui
