#pragma once
// The OpenGL build's image view and the display path that cameras and the
// local file player show their pictures through. The view is black until it
// has a picture and draws its picture scaled to its own size.
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <atomic>
#include <memory>
#include <string>

#include "WzP2PSDK/imageview/WzImageViewPath.h"

class WzImageView : public QWidget {
public:
    explicit WzImageView(QWidget *parent = nullptr);
    // A null image shows the black background.
    void setImage(QImage image);
    const QImage &image() const { return image_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage image_;
};

class GlImageViewPath : public WzImageViewPath {
public:
    explicit GlImageViewPath(std::string owner) : owner_(std::move(owner)) {}
    ~GlImageViewPath() override;

    void SetImgview(QWidget *parent) override;
    void SetImgviewFrame(const QRectF &frame) override;
    void RemImgview() override;
    void showPicture(const PictureMaker &make) override;
    bool hasImgview() const override { return hasView_.load(); }
    bool isImgviewIn(const QWidget *parent) const override { return view_ && parent && view_->parentWidget() == parent; }

    // The view itself, for pages and tests; main thread.
    WzImageView *m_showImg() const { return view_.data(); }

private:
    const std::string owner_;
    QPointer<WzImageView> view_;
    std::atomic<bool> hasView_{false};
};

// Makes every camera and local file player made from now on show its
// pictures in an image view (the OpenGL build's program calls it at start).
void installImageViewDisplayPath();
