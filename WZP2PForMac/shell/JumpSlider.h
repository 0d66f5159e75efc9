#pragma once
// The client's slider: a press anywhere on the track puts the handle under
// the pointer at once (a value change like any drag), and the same press then
// drags it. The platform's own slider only steps a page towards the pointer.
#include <QSlider>
#include <QStyle>

namespace wz::shell {

class JumpSlider : public QSlider {
    Q_OBJECT
public:
    explicit JumpSlider(Qt::Orientation orientation, QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *e) override;

private:
    QRect partRect(QStyle::SubControl part) const;
    // The value whose handle is centred on `pos` (widget pixels), within the range.
    int valueAt(const QPoint &pos) const;
};

}  // namespace wz::shell
