#pragma once
// The frame every small modal window of the client shares: no system frame,
// the dark content colour, the 27-point "titleBar_Image" strip across the top
// with the title at its left, halfway down, in the bold 13-point system font,
// dragged by its background, and one signal as it starts to close, whichever
// way it closes.
#include <QDialog>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

class QLabel;

class TitledDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr double kTitleBarHeight = 27;

    QLabel *titleLabel() const { return titleLabel_; }

    // The strip and its text in a window of `size`, bottom-left points.
    static QRectF titleBarFrame(const QSizeF &size);
    static QRectF titleTextFrame(const QSizeF &size);

    void done(int result) override;

    // Draws a thin frame round the window, so that it stands apart from a
    // window of the same colour under it.
    void setFramed(bool framed);
    bool isFramed() const { return frame_ != nullptr; }

signals:
    void dialogWillClose(TitledDialog *dialog);

protected:
    explicit TitledDialog(QWidget *parent);
    // Builds the strip with the window's title; called last by the subclass,
    // so the strip lies above everything else.
    void setUpTitleBarV();

    void resizeEvent(QResizeEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;

private:
    QLabel *titleBarImage_ = nullptr;
    QLabel *titleLabel_ = nullptr;
    QWidget *frame_ = nullptr;
    std::optional<QPointF> dragFrom_;
    bool closing_ = false;
};
