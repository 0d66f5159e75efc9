#pragma once
// The pan-tilt and preset panel under the live page's device tree: folded it
// shows its two tab buttons "云台" and "预置点". The pad, lens buttons and
// preset list come with the pan-tilt work; the page already installs its
// blocks here.
#include <QWidget>

#include <functional>

class QPushButton;

class LiveShowTempTwoBottomView : public QWidget {
    Q_OBJECT
public:
    explicit LiveShowTempTwoBottomView(const QRectF &frame, QWidget *parent = nullptr);

    std::function<void(bool editing)> editStateBlock;
    std::function<void(int number, QPushButton *sender)> directionNineButtonBlock;
    std::function<void(int number)> functionButtonBlock;
    std::function<void(int action, int selectRowNum)> CallsOfPrePostionBlock;

    bool isEditingState() const { return isEditingState_; }
    QPushButton *cloudDeckBtn() const { return cloudDeckBtn_; }
    QPushButton *prePositionBtn() const { return prePositionBtn_; }

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    bool isEditingState_ = false;
    QPushButton *cloudDeckBtn_ = nullptr;
    QPushButton *prePositionBtn_ = nullptr;
};
