#pragma once
// The titled group box of the settings pages: a rounded border whose top edge
// is interrupted by the title.
#include <QColor>
#include <QWidget>

class QLabel;

class CircleBorderView : public QWidget {
    Q_OBJECT
public:
    // `frame` in the parent's bottom-left points; its size sets the layout.
    explicit CircleBorderView(const QRectF &frame, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    // The pages' look of a title: bold, light grey, 15 points.
    void setLightTitle(const QString &title);
    void setTotalBgColor(const QColor &color);  // box, border area and title
    void setJustBgColor(const QColor &color);   // box and border area; hides the title
    void setBorderWidth(double width);

    QWidget *borderV() const { return borderV_; }
    double borderWidth() const { return borderWidth_; }
    QLabel *titleLabel() const { return titleLabel_; }
    const QString &title() const { return title_; }
    const QColor &totalBgColor() const { return totalBgColor_; }
    const QColor &justBgColor() const { return justBgColor_; }

    // Layout in bottom-left points for a box of `size`.
    static QRectF borderFrame(const QSizeF &size);
    static QRectF initialTitleFrame(const QSizeF &size);

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    QWidget *borderV_;
    double borderWidth_ = 3;
    QLabel *titleLabel_;
    QString title_;
    QColor totalBgColor_, justBgColor_;
    QColor background_ = Qt::transparent;
};
