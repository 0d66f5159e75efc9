#pragma once
// One tile of the local player grid: a bordered cell whose picture host
// carries its player's video view, and the page's record of what plays in
// it. The page reads and writes the play-state fields on the main thread.
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

class LocalVideoItem;

// The tile's picture host. Its children keep their distance from its
// bottom-left corner when it is resized, as the pages place video views.
class LocalPictureHost : public QWidget {
    Q_OBJECT
public:
    explicit LocalPictureHost(QWidget *parent);
    // Makes `view` a child at (0, 0) from the bottom-left, keeping its size.
    void adopt(QWidget *view);

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void anchor(QWidget *view);
};

class LocalPlayBackShowImageView : public QWidget {
    Q_OBJECT
public:
    // `voicePerc` starts at the saved local-playback volume.
    LocalPlayBackShowImageView(int tag, int idexNum, int rowNum, int columnNum, double voicePerc,
                               QWidget *parent = nullptr);

    int tag() const { return tag_; }
    int idexNum() const { return idexNum_; }
    int rowNum() const { return rowNum_; }
    int columnNum() const { return columnNum_; }
    bool isSelected() const { return isSelected_; }
    // Recolours the border: magenta when selected.
    void setIsSelected(bool v);
    LocalPictureHost *showImgV() const { return showImgV_; }

    std::function<void(LocalPlayBackShowImageView *)> leftMouseDoubleClickBlock;

    // Play state, kept by the page.
    bool isAutoAdjust = true;
    bool isFirstPlayTime = false;
    bool isPlaying = false;
    bool isPaused = false;
    bool isOpenVoce = false;
    bool isShowOpenVoce = false;
    int64_t firstPlayTime = 0;
    int64_t totalTime = 0;
    int64_t devTrans_TotalTime = 0;
    int64_t speedSelectItem = 0;
    int32_t playTime = 0;
    double voicePerc = 0;
    double progressPerc = 0;
    uint32_t u32VideoWidth = 0;
    uint32_t u32VideoHeight = 0;
    QString endShowStr;
    QString timeLabelStr;
    QString lastUidStr;
    std::shared_ptr<LocalVideoItem> localVidItem;

protected:
    void resizeEvent(QResizeEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    const int tag_, idexNum_, rowNum_, columnNum_;
    bool isSelected_ = false;
    bool inDoubleClick_ = false;
    LocalPictureHost *showImgV_;
    QWidget *border_;
};
