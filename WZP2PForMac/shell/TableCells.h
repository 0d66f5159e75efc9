#pragma once
// Cells of the client's lists: a device-tree cell (icon and name), and a
// plain text cell that can instead show a round check button.
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <memory>

class DevItem;

namespace wz::shell {
// The check button's faces, "menu_Select" (ticked) and "menu_Not_Select".
QPixmap tickImage(bool ticked);
}  // namespace wz::shell

class DevListItemCellView : public QWidget {
    Q_OBJECT
public:
    static constexpr double kIconSide = 20;
    static constexpr double kIconInset = 5;
    static constexpr double kLabelGap = 10;
    static constexpr double kLabelHeight = 20;
    static constexpr double kLabelPoints = 15;

    explicit DevListItemCellView(QWidget *parent = nullptr);

    QLabel *imgV() const { return imgV_; }
    QLabel *label() const { return label_; }
    const std::shared_ptr<DevItem> &devItem() const { return devItem_; }
    void setDevItem(std::shared_ptr<DevItem> item) { devItem_ = std::move(item); }

    // The icon and name frames in a cell of `size`, in bottom-left points.
    static QRectF iconFrame(const QSizeF &size);
    static QRectF labelFrame(const QSizeF &size);

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    QLabel *imgV_;
    QLabel *label_;
    std::shared_ptr<DevItem> devItem_;
};

class DevListTabVCellView : public QWidget {
    Q_OBJECT
public:
    explicit DevListTabVCellView(QWidget *parent = nullptr);

    // Made on first use.
    QLabel *label();
    QPushButton *selectBtn();

    // A text cell: the label shows the text over the whole cell.
    void setString(const QString &string);
    const QString &string() const { return string_; }
    // A check-box cell: the button shows, the label hides.
    void setCellToCountButton();

    // The stored flag, and the button's tick and face to match.
    void setIsSelected(bool selected);
    bool isSelected() const { return isSelected_; }
    // Clears the button's tick only; the stored flag stays.
    void setNotSeleted();
    // The ticked state is the button's checked flag.
    bool isTicked() const { return selectBtn_ && selectBtn_->isChecked(); }

    // The button's action: flips the tick, shows the matching face and calls
    // the block with the cell. The stored flag does not change.
    void clickSelectBoutton();
    std::function<void(DevListTabVCellView *)> clickSelectButtonBlock;

    // Frames in a cell of `size`, bottom-left points: the label over the
    // whole cell, the button a square of the cell's height centred across.
    static QRectF labelFrame(const QSizeF &size);
    static QRectF buttonFrame(const QSizeF &size);

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void layoutParts();
    void showTick(bool ticked);
    void buttonFlipped();

    QPointer<QLabel> label_;
    QPointer<QPushButton> selectBtn_;
    QString string_;
    bool isSelected_ = false;
};
