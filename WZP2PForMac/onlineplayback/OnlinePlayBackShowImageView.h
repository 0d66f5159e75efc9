#pragma once
// The picture tile of the remote playback page: a black image view whose
// `showImgV` hosts the camera's remote-playback video view, which the tile
// keeps sized to itself in whole, even points.
#include <QLabel>
#include <QSizeF>

#include <memory>

class MyDefCamera;

class OnlinePlayBackShowImageView : public QLabel {
    Q_OBJECT
public:
    // `frame` in the parent's bottom-left points.
    explicit OnlinePlayBackShowImageView(const QRectF &frame, QWidget *parent = nullptr);

    // The camera whose recording plays here; null when none.
    const std::shared_ptr<MyDefCamera> &myCam() const { return myCam_; }
    void setMyCam(std::shared_ptr<MyDefCamera> camera);
    QLabel *showImgV() const { return showImgV_; }

    // A size made whole and even: each side's whole part, lowered by one
    // when it is odd (641 x 361 and 640.5 x 360.5 both give 640 x 360).
    static QSizeF evenVideoSize(const QSizeF &size);

    // Sizes showImgV to the tile and, with a camera set, the camera's
    // remote-playback video view to the tile's even size.
    void fitVideoView();

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    QLabel *showImgV_;
    std::shared_ptr<MyDefCamera> myCam_;
};
