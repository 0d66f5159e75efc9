#pragma once
// The dark bar under the title bar: the product caption, the seven
// navigation buttons (one of the page buttons is on), the logged-in user's
// name and a clock that ticks every second.
#include "platform/foundation/RunLoopTimer.h"

#include <QPixmap>
#include <QRectF>
#include <QWidget>

#include <array>
#include <memory>

class QAbstractButton;
class QLabel;

namespace wz::topbar {

constexpr double kHeight = 100;
constexpr int kButtonCount = 7;
// Bottom-left frames in the bar's own points.
QRectF captionFrame();
QRectF navigationButtonFrame(int index);
// The clock and user name hang from the bar's top-right corner: frames for a
// bar `width` wide.
QRectF userNameFrame(double width);
QRectF clockFrame(double width);
// Image names of button i, off and on.
QString normalImageName(int index);
QString selectedImageName(int index);
const char *buttonTitle(int index);  // translation key
// The clock's format.
inline constexpr const char *kClockFormat = "yyyy-MM-dd HH:mm:ss";

// The shell's pictures by name: the built-in art, else our own drawing for
// the top bar, window buttons and splash; a null pixmap for unknown names.
QPixmap imageNamed(const QString &name);

}  // namespace wz::topbar

class TopBar : public QWidget {
    Q_OBJECT
public:
    explicit TopBar(QWidget *parent = nullptr);
    ~TopBar() override;

    QAbstractButton *button(int tag) const;
    // Turns the button of `tag` on and every other off.
    void setSelectedTag(int tag);
    int selectedTag() const { return selectedTag_; }
    // Turns an action button back off after its click.
    void setButtonOff(int tag);

    QLabel *userName_TextV() const { return userName_; }
    QLabel *time_TextV() const { return time_; }
    void setUserNameText(const QString &text);

    void setUpTheTimeCountTimer();
    void repeatCountTime();
    void removeTheTimeCountTimer();

signals:
    void clickTheButton(int tag);

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void layoutFrames();

    QLabel *caption_ = nullptr;
    std::array<QAbstractButton *, wz::topbar::kButtonCount> buttons_{};
    QLabel *userName_ = nullptr;
    QLabel *time_ = nullptr;
    int selectedTag_ = 1000;
    std::shared_ptr<wz::RunLoopTimer> timeCountTimer_;
};
