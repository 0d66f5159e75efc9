#pragma once
// The tool's one window: 1000 × 623 points at least, titled "Lanscout",
// holding the wizard container.
#include "Lanscout/rootViewController.h"

#include <QWidget>

namespace lanscout::ui {

class MainWindowController : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 1000;
    static constexpr int kHeight = 623;

    explicit MainWindowController(QWidget *parent = nullptr);
    rootViewController *rootVC() const { return rootVC_; }
    // Centres the window on its screen.
    void center();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    rootViewController *rootVC_;
};

// The program's delegate: opens the window at launch.
class AppDelegate {
public:
    void applicationDidFinishLaunching();
    void initMainWindow();
    MainWindowController *mainWindowC() const { return mainWindowC_.get(); }

private:
    std::unique_ptr<MainWindowController> mainWindowC_;
};

}  // namespace lanscout::ui
