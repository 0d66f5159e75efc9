/*
 * Builds the download window's fixed layout and widgets. downloadWindowLayout is a pure function
 * of the width and the widest caption, so it can be checked without widgets. The constructor fixes
 * the size before setUpAllViews, so the layout is computed for the final width. The progress cover
 * is raised last so it stays above the slider it shares a frame with.
 */
#include "WZP2PForMac/onlineplayback/DownloadWindowController.h"

#include "WZP2PForMac/devicemanage/DeviceDialogs.h"
#include "WZP2PForMac/onlineplayback/OnlineImages.h"
#include "WZP2PForMac/onlineplayback/PictureButton.h"
#include "WZP2PForMac/shell/Geometry.h"
#include "WZP2PForMac/shell/QMRButton.h"
#include "WZP2PForMac/shell/QMRTextField.h"
#include "WZP2PForMac/shell/ShellStyle.h"

#include <QComboBox>
#include <QFontMetricsF>
#include <QLabel>

#include <algorithm>
#include <cmath>

using wz::shell::localizedString;

namespace {

constexpr double kFontPoints = 15;
// Used twice in this order: to measure the widest caption, and to label the format, path and name
// rows.
const char *const kCaptions[] = {"文件格式：", "保存路径：", "文件名称："};

// Gives labels and line edits one font and light-gray text; line edits also become frameless and
// read-only, so they only display.
void styleText(QWidget *w, Qt::Alignment alignment)
{
    w->setFont(wz::shell::systemFont(kFontPoints));
    QPalette pal = w->palette();
    pal.setColor(QPalette::Text, wz::shell::lightGrayTextColor());
    pal.setColor(QPalette::WindowText, wz::shell::lightGrayTextColor());
    pal.setColor(QPalette::Base, Qt::transparent);
    w->setPalette(pal);
    if (auto *label = qobject_cast<QLabel *>(w)) {
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(alignment | Qt::AlignVCenter);
    } else if (auto *field = qobject_cast<QLineEdit *>(w)) {
        field->setAlignment(alignment | Qt::AlignVCenter);
        field->setFrame(false);
        field->setReadOnly(true);
    }
}

}  // namespace

DownloadWindowLayout downloadWindowLayout(double W, double captionWidth)
{
    // All sizes scale with W: at W 370 the unit is 1, so cancel starts at x 370 - 25 - 62 = 283
    // and pause at 283 - 3.5 - 62 = 217.5.
    const double u = W / 370;
    DownloadWindowLayout l;
    const double buttonY = 15 * u, buttonW = 62 * u, buttonH = 18 * u;
    l.cancelBtn = QRectF(W - 25 * u - buttonW, buttonY, buttonW, buttonH);
    l.pauseBtn = QRectF(l.cancelBtn.x() - 3.5 * u - buttonW, buttonY, buttonW, buttonH);
    // Start takes pause's frame; the two are stacked and the page shows one at a time.
    l.startBtn = l.pauseBtn;
    l.stateLabel = QRectF(0, buttonY, 160 * u, 19 * u);
    l.progressSlider = QRectF(58 * u, buttonY + buttonH + 11 * u, 265 * u, 15 * u);
    // Caption and field rows upwards, 10 units apart, each as high as its caption.
    auto row = [&](double y, double fieldWidth, double fieldHeight, QRectF &caption, QRectF &field) {
        // Captions are at least 60 units wide and grow only leftwards: a measured width of 80
        // starts the caption at 118 - 80 = 38, while the field still starts at 118.
        const double captionW = std::max(60 * u, captionWidth);
        caption = QRectF(118 * u - captionW, y, captionW, 19 * u);
        field = QRectF(caption.right(), y, fieldWidth, fieldHeight);
        return caption.bottom() + 10 * u;  // QRectF's bottom() is y + height
    };
    // At unit 1 the slider spans y 44 to 59, so the rows start at 69, 98 and 127.
    double y = l.progressSlider.bottom() + 10 * u;
    y = row(y, 70 * u, 19 * u, l.formatCaption, l.formatPopUp);
    y = row(y, 205 * u, 20 * u, l.pathCaption, l.pathField);
    row(y, 205 * u, 20 * u, l.nameCaption, l.nameField);
    return l;
}

QSize DownloadWindowController::windowSize() { return QSize(370, 190); }

DownloadWindowController::DownloadWindowController(QWidget *parent) : TitledDialog(parent)
{
    // Fixed before the views are built, since setUpAllViews lays out against width().
    setFixedSize(windowSize());
    setTitleAndIcon();
    getTheVideoTypeArr();
    setUpAllViews();
    setUpTitleBarV();
}

void DownloadWindowController::setTitleAndIcon() { setWindowTitle(localizedString("下载文件")); }

void DownloadWindowController::getTheVideoTypeArr()
{
    videoTypeArr_ = {QStringLiteral("h265"), QStringLiteral("h264"), QStringLiteral("mp4"), QStringLiteral("avi")};
}

void DownloadWindowController::setUpAllViews()
{
    const QFontMetricsF metrics(wz::shell::systemFont(kFontPoints));
    double captionWidth = 0;
    // The widest caption after translation, rounded up, so no caption is cut in any language.
    for (const char *caption : kCaptions)
        captionWidth = std::max(captionWidth, std::ceil(metrics.horizontalAdvance(localizedString(caption))));
    const DownloadWindowLayout l = downloadWindowLayout(width(), captionWidth);
    downloadCancelBtn_ = makeDialogSwitchButton("取消", "downloadCancelBtn", l.cancelBtn, this);
    // Cancel only closes the window; any cleanup happens in whoever presented it.
    connect(downloadCancelBtn_, &QPushButton::clicked, this, &QWidget::close);
    downloadPauseBtn_ = makeDialogSwitchButton("暂停", "downloadPauseBtn", l.pauseBtn, this);
    // Made after the pause button, on the same frame: start lies over pause.
    downloadStartBtn_ = makeDialogSwitchButton("开始", "downloadStartBtn", l.startBtn, this);
    downloadStartBtn_->setDefault(true);  // Return and Enter start, until the page disables it

    isDownloading_Label_ = new QLabel(this);
    isDownloading_Label_->setObjectName(QStringLiteral("isDownloading_Label"));
    styleText(isDownloading_Label_, Qt::AlignRight);
    wz::geo::setFrame(isDownloading_Label_, l.stateLabel);

    downloadProgressSlider_ = new wz::online::RealSlider(0, this);
    downloadProgressSlider_->setObjectName(QStringLiteral("downloadProgressSlider"));
    // A fixed 0-to-1 range; progress written into it is a fraction of that maximum.
    downloadProgressSlider_->setRange(0, 1);
    wz::geo::setFrame(downloadProgressSlider_, l.progressSlider);
    // A transparent button over the slider takes its clicks and does nothing.
    progressCover_ = new QPushButton(this);
    progressCover_->setObjectName(QStringLiteral("progressCover"));
    progressCover_->setFlat(true);
    progressCover_->setFocusPolicy(Qt::NoFocus);
    progressCover_->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    progressCover_->setIcon(wz::online::imageNamed(QStringLiteral("lucency_Image")));
    wz::geo::setFrame(progressCover_, l.progressSlider);

    auto caption = [this](const char *text, const QRectF &frame) {
        auto *c = new QLabel(localizedString(text), this);
        styleText(c, Qt::AlignRight);
        wz::geo::setFrame(c, frame);
    };
    caption(kCaptions[0], l.formatCaption);
    fileFormat_PopBtn_ = new QComboBox(this);
    fileFormat_PopBtn_->setObjectName(QStringLiteral("fileFormat_PopBtn"));
    wz::geo::setFrame(fileFormat_PopBtn_, l.formatPopUp);

    caption(kCaptions[1], l.pathCaption);
    filePath_Label_ = new QMRTextField(this);
    filePath_Label_->setObjectName(QStringLiteral("filePath_Label"));
    styleText(filePath_Label_, Qt::AlignLeft);
    filePath_Label_->setElideMode(Qt::ElideRight);
    filePath_Label_->openMouseOverflowEvent();
    wz::geo::setFrame(filePath_Label_, l.pathField);

    caption(kCaptions[2], l.nameCaption);
    fileName_Label_ = new QLabel(this);
    fileName_Label_->setObjectName(QStringLiteral("fileName_Label"));
    styleText(fileName_Label_, Qt::AlignLeft);
    // a name ("yyyyMMdd_HHmmss_HHmmss") shows whole
    QRectF nameField = l.nameField;
    // The name field is never narrower than the sample name in this font, even if that pushes past
    // the layout's width.
    nameField.setWidth(std::max(nameField.width(), std::ceil(metrics.horizontalAdvance(QStringLiteral("00000000_000000_000000")))));
    wz::geo::setFrame(fileName_Label_, nameField);
    // Everything lies under the progress cover but the cover itself.
    progressCover_->raise();
}
