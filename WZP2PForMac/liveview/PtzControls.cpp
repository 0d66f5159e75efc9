/*
 * Builds the pan-tilt controls' titles, images and frames, and the widgets behind them: a
 * nine-button direction pad, six lens buttons, three preset buttons and a preset list. There are
 * two geometries: a panel whose sizes are fixed fractions in elevenths, and a window whose sizes
 * scale with its width W. All frames are computed with a bottom-left origin and converted by
 * wz::geo using the parent's height, so the parent must be sized before widgets are added.
 * PtzPanelBlocks builds the widgets, maps each button's tag back to an index by subtracting its
 * base, and forwards that index through the page's blocks.
 */
#include "WZP2PForMac/liveview/PtzControls.h"

#include "WZP2PForMac/liveview/LiveArt.h"
#include "WZP2PForMac/shell/ButtonTitle.h"
#include "WZP2PForMac/shell/ChangeColorScrollView.h"
#include "WZP2PForMac/shell/CustomTableView.h"
#include "WZP2PForMac/shell/Geometry.h"
#include "WZP2PForMac/shell/ShellStyle.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QScrollBar>
#include <QTimer>

namespace wz::ptz {

namespace {

// The panel's fixed sizes, as single-precision floats.
constexpr float kPanelSide = 350.0f / 11, kPanelPitch = 372.0f / 11, kPanelHalfBlock = 569.0f / 11,
                kPanelHalfSide = 175.0f / 11, kPanelLensX = 1456.0f / 11;

// Indexed by pad position, with row n / 3 and column n % 3; index 4 is the middle and has no
// title.
const char *const kDirectionTitles[9] = {"左下", "下", "右下", "左", "", "右", "左上", "上", "右上"};
const char *const kFunctionTitles[6] = {"焦点前调", "焦点后调", "焦距变大", "焦距变小", "光圈放大", "光圈缩小"};
const char *const kFunctionImages[6] = {"cloudDeck_foucsin",  "cloudDeck_foucsout",  "cloudDeck_zoomin",
                                        "cloudDeck_zoomout",  "cloudDeck_circlemax", "cloudDeck_circlemin"};
const char *const kPresetTitles[3] = {"调用", "预置", "删除"};

}  // namespace

QColor darkColor() { return QColor(33, 50, 62); }
QColor listColor() { return QColor(81, 117, 141); }

// An out-of-range index gives an empty title.
QString directionTitle(int n) { return n >= 0 && n < 9 ? wz::shell::localizedString(kDirectionTitles[n]) : QString(); }
QString functionTitle(int n) { return n >= 0 && n < 6 ? wz::shell::localizedString(kFunctionTitles[n]) : QString(); }
QString directionImage(int n, bool down) {
    // Image names count from 1: n 0 gives cloudDeck_direct_1, and pressed gives
    // cloudDeck_direct_1_Down.
    return QStringLiteral("cloudDeck_direct_%1%2").arg(n + 1).arg(down ? QStringLiteral("_Down") : QString());
}
QString functionImage(int n, bool down) {
    if (n < 0 || n >= 6) return {};
    // The last one's alternate image is spelt in lower case.
    const QString suffix = !down ? QString() : n == 5 ? QStringLiteral("_down") : QStringLiteral("_Down");
    return QLatin1String(kFunctionImages[n]) + suffix;
}
// Returns the untranslated key, which the caller localizes; an index out of range gives nothing to
// show.
const char *presetTitle(int a) { return a >= 0 && a < 3 ? kPresetTitles[a] : ""; }

double panelSide() { return kPanelSide; }

// Buttons sit in row n / 3 and column n % 3 on a pitch of 372/11, with the rows centred on H / 2.
// For n 4 and H 200: x = 2 + 33.82 = 35.82, y = 100 - 51.73 - 15.91 + 2 + 33.82 = 68.18, and the
// side is 31.82.
QRectF panelDirectionFrame(int n, double H) {
    const int row = n / 3, column = n % 3;
    const double y = H / 2 - kPanelHalfBlock - kPanelHalfSide + 2 + row * kPanelPitch;
    return QRectF(2 + column * kPanelPitch, y, kPanelSide, kPanelSide);
}

// Two columns and three rows, starting at x 1456/11 (about 132.36), with the same row heights as
// the direction pad.
QRectF panelFunctionFrame(int n, double H) {
    const int row = n / 2, column = n % 2;
    const double y = H / 2 - kPanelHalfBlock - kPanelHalfSide + 2 + row * kPanelPitch;
    return QRectF(kPanelLensX + column * kPanelPitch, y, kPanelSide, kPanelSide);
}

// For a of 1: x = 235/11 + 655/11 = 80.91, width 54.55, height 20, at y 5.
QRectF panelPresetButtonFrame(int a) { return QRectF(235.0 / 11 + a * 655.0 / 11, 5, 600.0 / 11, 20); }

// About 13.7 percent of the width: W 950 gives a side of 130.
double windowSide(double W) { return 0.13684210f * W; }

// The same 3 by 3 arrangement with a 2-point gap, indented by W / 9.5. For W 950 the side is 130
// and column 0 starts at x 102.
QRectF windowDirectionFrame(int n, double W, double Hc) {
    const double s = windowSide(W);
    const int row = n / 3, column = n % 3;
    const double y = Hc / 2 - (3 * s + 8) / 2 - s / 2 + 2 + row * (s + 2);
    return QRectF(2 + 10.0 / 95 * W + column * (s + 2), y, s, s);
}

// Anchored to the right edge: for W 950, column 0 starts at 950 - 120 - 266 + 2 = 566 and column 1
// at 698.
QRectF windowFunctionFrame(int n, double W, double Hc) {
    const double s = windowSide(W);
    const int row = n / 2, column = n % 2;
    const double y = Hc / 2 - (3 * s + 8) / 2 - s / 2 + 2 + row * (s + 2);
    return QRectF(W - 12.0 / 95 * W - (2 * s + 6) + 2 + column * (s + 2), y, s, s);
}

// Button width is 21/95 of W and height is 17/42 of that width; the three buttons sit 5 apart and
// end 5 from the right. For W 950: c is 210, h is 85, and x is 305, 520 and 735.
QRectF windowPresetButtonFrame(int a, double W) {
    const double c = 21.0 / 95 * W, h = 17.0 / 42 * c;
    return QRectF(W - (3 * c + 15) + a * (c + 5), 5, c, h);
}

// Rows count from 1 and are padded to three digits: row 0 gives 001.
QString presetNumberText(int row) { return QString::asprintf("%03d", row + 1); }
QString presetNameText(int row) { return wz::shell::localizedString("预置点") + presetNumberText(row); }

// ------------------------------------------------------------------ the list

int PresetListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : kPresetRows; }
int PresetListModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : 2; }

// Column 0 shows the number and column 1 the name; the tooltip is the name in both columns.
QVariant PresetListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid()) return {};
    switch (role) {
    case Qt::DisplayRole:
        return index.column() == 0 ? presetNumberText(index.row()) : presetNameText(index.row());
    case Qt::ToolTipRole:
        return presetNameText(index.row());
    case Qt::ForegroundRole:
        return QColor(Qt::white);
    default:
        return {};
    }
}

QVariant PresetListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::ToolTipRole)) return {};
    return wz::shell::localizedString(section == 0 ? "序号" : "预置点名称");
}

// Rows can be selected but not edited.
Qt::ItemFlags PresetListModel::flags(const QModelIndex &index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// ------------------------------------------------------------------ buttons

PadButton::PadButton(int tag, const QString &title, const QString &image, const QString &alternate, QWidget *parent)
    : QMRButton(title, parent), tag_(tag) {
    setCheckable(true);  // a switch: the alternate image shows while on
    setFocusPolicy(Qt::NoFocus);
    setImage(wz::liveart::imageNamed(image));
    setAlternateImage(wz::liveart::imageNamed(alternate));
    // The title is only the hover notice.
    QPalette pal = palette();
    pal.setColor(QPalette::ButtonText, Qt::transparent);
    setPalette(pal);
    openMouseOverflowEventAndAlwaysShowNotice();
}

// The table belongs to its Qt parent, not to these blocks, so only its model is detached here.
PtzPanelBlocks::~PtzPanelBlocks() {
    if (prePositionTabV_) prePositionTabV_->setModel(nullptr);
}

void PtzPanelBlocks::clickTheDerictButton(PadButton *button) {
    // The page's block sets the button back to off.
    if (directionNineButtonBlock) directionNineButtonBlock(button->tag() - kDirectionBase, button);
}

// The button is unchecked right after the block runs, so a lens button acts as a momentary press
// rather than a switch.
void PtzPanelBlocks::clickTheFunctionButton(PadButton *button) {
    if (functionButtonBlock) functionButtonBlock(button->tag() - kFunctionBase);
    button->setChecked(false);
}

// The action is the tag minus kPresetBase, and the preset is selectRowNum_, the 1-based row last
// pressed in the list.
void PtzPanelBlocks::runCallsOfPrePostion(QAbstractButton *button) {
    button->setChecked(false);
    if (CallsOfPrePostionBlock) CallsOfPrePostionBlock(button->property("tag").toInt() - kPresetBase, selectRowNum_);
}

bool PtzPanelBlocks::tableViewShouldSelectRow(int row) {
    // Stored 1-based: row 0, shown as 001, is preset 1.
    selectRowNum_ = row + 1;
    return true;
}

void PtzPanelBlocks::addPadButtons(QWidget *into, const std::function<QRectF(int)> &direction,
                                   const std::function<QRectF(int)> &function) {
    const double h = into->height();
    for (int n = 0; n < 9; ++n) {
        auto *b = new PadButton(kDirectionBase + n, directionTitle(n), directionImage(n, false), directionImage(n, true), into);
        // Frames arrive in bottom-left coordinates and are flipped using into's height, which is
        // read once before the loops.
        b->setGeometry(wz::geo::toPixels(wz::geo::toQt(direction(n), h)));
        // Connected with the button as context, so the connection ends when the button is
        // destroyed.
        QObject::connect(b, &QPushButton::clicked, b, [this, b] { clickTheDerictButton(b); });
        b->show();
    }
    for (int n = 0; n < 6; ++n) {
        auto *b = new PadButton(kFunctionBase + n, functionTitle(n), functionImage(n, false), functionImage(n, true), into);
        b->setGeometry(wz::geo::toPixels(wz::geo::toQt(function(n), h)));
        QObject::connect(b, &QPushButton::clicked, b, [this, b] { clickTheFunctionButton(b); });
        b->show();
    }
}

void PtzPanelBlocks::addPresetButtons(QWidget *into, const std::function<QRectF(int)> &frame) {
    const double h = into->height();
    for (int a = 0; a < 3; ++a) {
        auto *b = new QMRButton(wz::shell::localizedString(presetTitle(a)), into);
        // The tag is stored as a dynamic property, and runCallsOfPrePostion reads it back.
        b->setProperty("tag", kPresetBase + a);
        b->setCheckable(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setImage(wz::liveart::imageNamed(QStringLiteral("leftBottom_Btn_nor")));
        b->setAlternateImage(wz::liveart::imageNamed(QStringLiteral("leftBottom_Btn_sel")));
        wz::shell::setTitleColorToWhite(b);
        b->setGeometry(wz::geo::toPixels(wz::geo::toQt(frame(a), h)));
        QObject::connect(b, &QPushButton::clicked, b, [this, b] { runCallsOfPrePostion(b); });
        b->show();
    }
}

void PtzPanelBlocks::addPresetList(QWidget *into, const QRectF &frame, double firstWidth, double secondWidth) {
    auto *table = new CustomTableView(into);
    table->setObjectName(QStringLiteral("prePositionTabV"));
    ChangeColorScrollView::applyListLook(table);
    QPalette pal = table->palette();
    pal.setColor(QPalette::Base, listColor());
    table->setPalette(pal);
    table->setModel(new PresetListModel(table));
    table->verticalHeader()->hide();
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // A fixed row height, which fitHeaderToWholeRows also uses.
    table->verticalHeader()->setDefaultSectionSize(int(kRowHeight));
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QHeaderView *header = table->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->resizeSection(0, int(firstWidth));
    header->resizeSection(1, int(secondWidth));
    // A press, not a click, records the row.
    QObject::connect(table, &QTableView::pressed, table, [this](const QModelIndex &i) {
        if (i.isValid()) tableViewShouldSelectRow(i.row());
    });
    table->setGeometry(wz::geo::toPixels(wz::geo::toQt(frame, into->height())));
    table->show();
    prePositionTabV_ = table;
}

void PtzPanelBlocks::fitHeaderToWholeRows() {
    if (!prePositionTabV_) return;
    QHeaderView *header = prePositionTabV_->horizontalHeader();
    const int row = int(kRowHeight);
    // The header takes whatever height is left after whole rows. With a table 200 high, a header
    // font 14 high and rows of 30: (200 - 14) / 30 gives 6 rows, and the header becomes 20 high.
    // At least one row is always counted.
    const int rows = qMax(1, (prePositionTabV_->height() - QFontMetrics(header->font()).height()) / row);
    header->setFixedHeight(prePositionTabV_->height() - rows * row);
}

float PtzPanelBlocks::listOffset() const {
    // Returns 0 when the list was never added.
    return prePositionTabV_ ? float(prePositionTabV_->verticalScrollBar()->value()) : 0.0f;
}

void PtzPanelBlocks::setScrollViewContentOff(float offset) {
    // The list cannot scroll above its top: a negative offset shows the top.
    if (!prePositionTabV_) return;
    // The offset is truncated toward zero and then clamped: -12.5 gives 0 and 40.9 gives 40.
    const int value = qMax(0, int(offset));
    QScrollBar *bar = prePositionTabV_->verticalScrollBar();
    bar->setValue(value);
    // A list just made has no scroll range yet: set it once laid out.
    if (bar->value() != value)
        QTimer::singleShot(0, bar, [bar, value] { bar->setValue(value); });
}

}  // namespace wz::ptz
