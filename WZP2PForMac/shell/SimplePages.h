#pragma once
// Small views and pages without behaviour of their own.
#include <QWidget>

// A view outlined in green, for checking layouts.
class QMRDrawFrameView : public QWidget {
    Q_OBJECT
public:
    explicit QMRDrawFrameView(QWidget *parent = nullptr) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *e) override;
};

// The main window's fifth page.
class DevLogsViewController : public QWidget {
    Q_OBJECT
public:
    explicit DevLogsViewController(QWidget *parent = nullptr) : QWidget(parent) {}
};

// Child pages of the settings page that its menu does not list: a dark page
// that drops its subviews when it disappears.
class EmptySettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit EmptySettingsPage(QWidget *parent = nullptr);

protected:
    void hideEvent(QHideEvent *e) override;
};

class VideoManageViewController : public EmptySettingsPage {
    Q_OBJECT
public:
    using EmptySettingsPage::EmptySettingsPage;
};

class AlarmLinkageViewController : public EmptySettingsPage {
    Q_OBJECT
public:
    using EmptySettingsPage::EmptySettingsPage;
};
