#pragma once
// The floating "控制面板" window the live page opens from its window menu in
// full screen: three tabs under its own title bar ("云台", "预置点" and one
// without a title that changes nothing), and under them the pad and lens
// buttons or the 256-row preset list, sized from the window's frame. Clicks
// are reported through the blocks (PtzPanelBlocks). Main thread.
#include <QPointer>
#include <QWidget>

#include <functional>

#include "WZP2PForMac/liveview/PtzControls.h"

class QLabel;
class QPushButton;

class ControlPanelWindowController : public QWidget, public wz::ptz::PtzPanelBlocks {
    Q_OBJECT
public:
    static constexpr double kTabsHeight = 54, kTitleHeight = 27;
    static QSizeF defaultSize() { return QSizeF(285, 320); }

    explicit ControlPanelWindowController(QWidget *parent = nullptr);
    ~ControlPanelWindowController() override;

    // Told once when the window closes, by any means.
    std::function<void()> windowWillCloseBlock;

    QWidget *totalView() const { return totalView_; }
    QPushButton *tab(int i) const { return tabs_[i]; }
    QPushButton *closeBtn() const { return closeBtn_; }

    void clickToCreatCludDeckViews();
    void clickToCreatPrePostionViews();
    void clickToCreatColorsViews();
    void creatTheCloudDeckViews();
    void creatThePrePositionViews();
    void clickCustomCloseBtn() { close(); }

protected:
    void closeEvent(QCloseEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;

private:
    void windowDidLoad();
    void setUpAllViews();
    void setUpTitleBarV();
    void setUpCloseBtn();
    void emptyTotalView();

    QWidget *totalView_ = nullptr;
    QPushButton *tabs_[3] = {};
    QPushButton *closeBtn_ = nullptr;
    QPoint dragFrom_;
    bool closed_ = false;
};
