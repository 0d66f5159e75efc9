#pragma once
// The version page: the program's name, version and SDK version, centred.
// A press of five seconds on the name unlocks and starts the run log (once;
// a press while it is unlocked changes nothing) and tells the settings page,
// which then lists the run-log page. Main thread only.
#include "WZP2PForMac/settings/SettingsChildPage.h"

#include <QLabel>
#include <QPointer>

#include <chrono>
#include <functional>

class QTimer;
class RunLog;

// A label that reports a press held for its minimum duration, once per press.
class LongPressLabel : public QLabel {
    Q_OBJECT
public:
    LongPressLabel(std::chrono::milliseconds minimum, QWidget *parent = nullptr);

signals:
    void longPressBegan();

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    QTimer *timer_;
};

class VersionViewController : public SettingsChildPage {
    Q_OBJECT
public:
    explicit VersionViewController(RunLog &runLog, QWidget *parent = nullptr);

    std::function<void()> openLogBlock;
    void setOpenLogBlock(std::function<void()> block) { openLogBlock = std::move(block); }

    void viewWillAppear() override;
    void viewWillDisappear() override;
    void checkIsOpenLogAndGoToStartLog();

    LongPressLabel *nameLabel() const { return name_; }
    QLabel *versionValue() const { return version_; }
    QLabel *sdkVersionValue() const { return sdkVersion_; }

    // How long the press on the name must last (5 s); tests shorten it.
    static std::chrono::milliseconds pressDuration();
    static void setPressDuration(std::chrono::milliseconds d);

private:
    RunLog &runLog_;
    QPointer<LongPressLabel> name_;
    QPointer<QLabel> version_, sdkVersion_;
};
