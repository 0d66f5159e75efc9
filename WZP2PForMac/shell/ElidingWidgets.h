#pragma once
// Controls for texts that come in any length (device, region and camera
// names in the trees, lists and pop-ups): each shows the whole text when it
// fits, otherwise the text cut with an ellipsis, and then keeps the whole
// text as its tool tip. Their texts as read back are always whole.
#include <QComboBox>
#include <QLabel>

// A one-line label, cut at the mode's place.

class ElidingLabel : public QLabel {
public:
    explicit ElidingLabel(QWidget *parent = nullptr, Qt::TextElideMode mode = Qt::ElideRight);

    // Shadows QLabel::setText so that the tool tip follows at once.
    void setText(const QString &text);
    bool isElided() const;

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void updateTip();
    Qt::TextElideMode mode_;
};

// A pop-up whose chosen title is cut at its end; its list shows every item whole.
class ElidingComboBox : public QComboBox {
public:
    explicit ElidingComboBox(QWidget *parent = nullptr);
    bool isElided() const;

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    // The room the title is drawn in.
    QRect titleBox() const;
    void updateTip();
};
