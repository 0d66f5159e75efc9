#pragma once
// The small modal window in which one SD-card recording is downloaded: the
// file's name, its folder and format, a progress bar the user cannot move,
// a state text and "开始", "暂停" and "取消". The window only lays itself out
// and closes on "取消"; the page fills it, wires start and pause and writes
// progress and state into it.
#include "WZP2PForMac/shell/TitledDialog.h"

#include <QRectF>
#include <QStringList>

class QComboBox;
class QLabel;
class QMRButton;
class QMRTextField;
class QPushButton;

namespace wz::online {
class RealSlider;
}

// Frames in the window's content, bottom-left points, for its width W (the
// unit is W / 370). The captions end where the fields begin; `captionWidth`,
// the widest caption's width in its font, widens them leftwards past their
// designed 60 units when it must.
struct DownloadWindowLayout {
    QRectF cancelBtn, pauseBtn, startBtn;
    QRectF stateLabel;
    QRectF progressSlider;  // the transparent button over it has the same frame
    QRectF formatCaption, formatPopUp;
    QRectF pathCaption, pathField;
    QRectF nameCaption, nameField;
};
DownloadWindowLayout downloadWindowLayout(double W, double captionWidth = 0);

class DownloadWindowController : public TitledDialog {
    Q_OBJECT
public:
    explicit DownloadWindowController(QWidget *parent = nullptr);

    // The window's size (its interface file's): wide enough for the layout's
    // 370 units and high enough to keep the name row clear of the title strip.
    static QSize windowSize();

    QLabel *fileName_Label() const { return fileName_Label_; }
    QMRTextField *filePath_Label() const { return filePath_Label_; }
    QComboBox *fileFormat_PopBtn() const { return fileFormat_PopBtn_; }
    wz::online::RealSlider *downloadProgressSlider() const { return downloadProgressSlider_; }
    // Takes the clicks meant for the slider, which only shows progress.
    QPushButton *progressCover() const { return progressCover_; }
    QLabel *isDownloading_Label() const { return isDownloading_Label_; }
    QMRButton *downloadStartBtn() const { return downloadStartBtn_; }
    QMRButton *downloadPauseBtn() const { return downloadPauseBtn_; }
    QMRButton *downloadCancelBtn() const { return downloadCancelBtn_; }
    const QStringList &videoTypeArr() const { return videoTypeArr_; }

private:
    void setTitleAndIcon();
    void getTheVideoTypeArr();
    void setUpAllViews();

    QLabel *fileName_Label_ = nullptr;
    QMRTextField *filePath_Label_ = nullptr;
    QComboBox *fileFormat_PopBtn_ = nullptr;
    wz::online::RealSlider *downloadProgressSlider_ = nullptr;
    QPushButton *progressCover_ = nullptr;
    QLabel *isDownloading_Label_ = nullptr;
    QMRButton *downloadStartBtn_ = nullptr;
    QMRButton *downloadPauseBtn_ = nullptr;
    QMRButton *downloadCancelBtn_ = nullptr;
    QStringList videoTypeArr_;
};
