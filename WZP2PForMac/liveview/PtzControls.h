#pragma once
// What the pan-tilt panel under the device tree and the floating control
// window share: the pad, lens and preset buttons with their tags, the
// 256-row preset list, the click reports through the three blocks, the
// remembered list offset and the chosen row, and the pure layouts of both
// (points, origin bottom-left). Neither container knows about cameras.
// Main thread.
#include <QAbstractTableModel>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QTableView>

#include <functional>
#include <optional>

#include "WZP2PForMac/shell/QMRButton.h"

class QAbstractButton;

namespace wz::ptz {

constexpr int kDirectionBase = 10000, kFunctionBase = 11000, kPresetBase = 20000;
constexpr int kPresetRows = 256;
constexpr double kRowHeight = 20;
// The dark background and the list's.
QColor darkColor();
QColor listColor();

// Titles (the hover notices) and images of the pad (0-8) and lens (0-5) buttons.
QString directionTitle(int n);
QString functionTitle(int n);
QString directionImage(int n, bool down);
QString functionImage(int n, bool down);
const char *presetTitle(int a);

// The panel's layout (H: the panel's height) in its pad view.
double panelSide();
QRectF panelDirectionFrame(int n, double H);
QRectF panelFunctionFrame(int n, double H);
QRectF panelPresetButtonFrame(int a);
// The window's layout (W: window width, Hc: content height) in its content area.
double windowSide(double W);
QRectF windowDirectionFrame(int n, double W, double Hc);
QRectF windowFunctionFrame(int n, double W, double Hc);
QRectF windowPresetButtonFrame(int a, double W);

// Row r's texts: "%03ld" of r + 1, and "预置点" followed by it.
QString presetNumberText(int row);
QString presetNameText(int row);

// The preset list's rows; always 256.
class PresetListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
};

// A pad or lens button: its image, the alternate image while pressed, the
// title only as the hover notice.
class PadButton : public QMRButton {
    Q_OBJECT
public:
    PadButton(int tag, const QString &title, const QString &image, const QString &alternate, QWidget *parent);
    int tag() const { return tag_; }

private:
    const int tag_;
};

// The blocks, the remembered offset and the chosen row, and the button and
// row reports, as both containers have them.
class PtzPanelBlocks {
public:
    virtual ~PtzPanelBlocks();

    std::function<void(int number, QAbstractButton *sender)> directionNineButtonBlock;
    std::function<void(int number)> functionButtonBlock;
    std::function<void(int action, int selectRowNum)> CallsOfPrePostionBlock;

    const std::optional<float> &offHeight() const { return offHeight_; }
    void setOffHeight(std::optional<float> v) { offHeight_ = v; }
    int selectRowNum() const { return selectRowNum_; }
    QTableView *prePositionTabV() const { return prePositionTabV_; }

    void clickTheDerictButton(PadButton *button);
    void clickTheFunctionButton(PadButton *button);
    void runCallsOfPrePostion(QAbstractButton *button);
    bool tableViewShouldSelectRow(int row);

protected:
    // The pad and lens buttons into `into` at the frames given (Qt pixels
    // from the layout functions, converted by the caller's height).
    void addPadButtons(QWidget *into, const std::function<QRectF(int)> &direction,
                       const std::function<QRectF(int)> &function);
    void addPresetButtons(QWidget *into, const std::function<QRectF(int)> &frame);
    // A new list at `frame` with its two column widths.
    void addPresetList(QWidget *into, const QRectF &frame, double firstWidth, double secondWidth);
    // Gives the list's header what is left over whole rows (at least its
    // title's height), so that no row shows cut at the list's foot.
    void fitHeaderToWholeRows();
    // The list's vertical offset now (0 without a list).
    float listOffset() const;
    void storeOffHeight() { offHeight_ = listOffset(); }
    void setScrollViewContentOff(float offset);

    std::optional<float> offHeight_;
    int selectRowNum_ = 0;
    QPointer<QTableView> prePositionTabV_;
};

}  // namespace wz::ptz
