// The Wi-Fi page's controls: the connect box with the scan list, its search
// button and progress, the selection box and the test and set buttons.
// Frames are Qt's top-left points, in the page design's sizes.
#include "WZP2PForMac/settings/WireLessSettingsViewController.h"

#include "WZP2PForMac/settings/SettingsWidgets.h"
#include "WZP2PForMac/shell/CircleBorderView.h"
#include "WZP2PForMac/shell/CustomTableView.h"
#include "WZP2PForMac/shell/ShellStyle.h"
#include "WzP2PSDK/control/RecordsWifi.h"

#include <QHeaderView>
#include <QSlider>
#include <QStandardItemModel>

using namespace wz::settings;
using wz::shell::localizedString;

namespace {

// These are design sizes in points. The narrow layout subtracts the margins from the real width
// instead.
constexpr double kInset = 13.89;
constexpr double kBoxWidth = 444.44;
constexpr double kListWidth = 416.67;
constexpr double kSelectWidth = 402.52;
// Row and label heights for the selection box. Labels are centred in their rows, (22.22 − 19.4)/2
// ≈ 1.41 below the row top.
constexpr double kRowH = 22.22, kLabelH = 19.4;

// A progress bar the user cannot move.
QSlider *makeProgress(QWidget *parent, const QRectF &frame) {
    auto *s = new QSlider(Qt::Horizontal, parent);
    // A range of 0–1000 gives the scan progress three decimal places, and 1000 is the full bar.
    s->setRange(0, 1000);
    // The slider ignores the mouse and takes no focus, so it only displays progress.
    s->setAttribute(Qt::WA_TransparentForMouseEvents);
    s->setFocusPolicy(Qt::NoFocus);
    place(s, frame);
    return s;
}

}  // namespace

QRectF WireLessSettingsViewController::connectBoxFrame(double pageWidth) {
    // A page narrower than 458.33 gets a box as wide as the page minus the inset. For example, a
    // 400-wide page gives w = 386.11 and a height of about 371.6, while the wide layout is 444.44
    // × about 427.7.
    const double w = isNarrow(pageWidth) ? pageWidth - kInset : kBoxWidth;
    return QRectF(kInset, 0, w, 0.9623 * w);
}

void WireLessSettingsViewController::setUpWiFIConnectsViews() {
    const double pageW = width();
    // Narrowness is decided once, from the page width at build time.
    const bool narrow = isNarrow(pageW);
    auto *box = makeGroupBox(this, localizedString("无线连接设置"), connectBoxFrame(pageW));
    wifiConnect_V_ = box;
    const double W = box->width();

    // The scan list.
    const double listW = narrow ? W - 27.78 : kListWidth;
    // The list is centred in the box and kept at about 0.31 of its width in height, so 416.67 wide
    // gives about 128.2 tall.
    const QRectF list((W - listW) / 2, 30, listW, 0.3077 * listW);
    auto *table = new CustomTableView(box);
    place(table, list);
    // The model is parented to the table, so it dies with the table. pageWillDisappear nulls this
    // pointer to match.
    listModel_ = new QStandardItemModel(0, 4, table);
    listModel_->setHorizontalHeaderLabels({localizedString("信号"), QStringLiteral("SSID"), localizedString("连接方式:"),
                                           localizedString("安全类型:")});
    for (int c = 0; c < 4; ++c) listModel_->horizontalHeaderItem(c)->setToolTip(listModel_->horizontalHeaderItem(c)->text());
    table->setModel(listModel_);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(20);
    table->horizontalHeader()->setSectionsMovable(false);
    const int widths[4] = {50, 150, 100, 100};
    for (int c = 0; c < 4; ++c) table->setColumnWidth(c, widths[c]);
    // Clicking a row copies it into the selection box. The return value is not used here.
    connect(table, &QAbstractItemView::clicked, this, [this](const QModelIndex &i) { tableViewShouldSelectRow(i.row()); });
    searchWifi_TabV_ = table;

    // Search button and its progress under the list.
    const QSizeF searchSize = narrow ? QSizeF(66.67, 22.22) : QSizeF(75, 25);
    // The search button is right-aligned 2 points inside the list's right edge, 6 points below the
    // list.
    const double underList = list.bottom() + 6;
    search_Btn_ = makeActionButton(box, localizedString("搜索"),
                                   QRectF(list.right() - 2 - searchSize.width(), underList, searchSize.width(),
                                          searchSize.height()));
    searchProgress_Slider_ =
        makeProgress(box, QRectF(list.left() + 2, underList + (searchSize.height() - 20) / 2, 0.72265625 * listW, 20));
    connect(search_Btn_, &QPushButton::clicked, this, &WireLessSettingsViewController::clickToSearchTheWifis);

    // The selection box starts 13.68 points below the search button.
    setUpTheSelectWifiViews(box, underList + searchSize.height() + 13.68);
    for (QWidget *w : box->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) w->show();
    box->show();
}

void WireLessSettingsViewController::setUpTheSelectWifiViews(CircleBorderView *box, double top) {
    const double W = box->width();
    // The box aligns with the search progress's left edge, so that slider must be made before this
    // is called.
    const double left = searchProgress_Slider_->x();
    // The narrow rule here compares the box's own width with 430.29, not the page's width with
    // 458.33.
    const double selectW = W < 430.29 ? W - 27.78 : kSelectWidth;
    auto *select = makeGroupBox(box, QString(), QRectF(left, top, selectW, 0.4375 * selectW));
    select->setBorderWidth(1);
    selectWifi_V_ = select;

    // Five rows, top to bottom, spread over the box.
    const double rowGap = (select->height() - 5 * kRowH) / 6;
    // Each field spans from x = 110 to 10 points short of the box's right edge, 282.52 points in
    // the wide layout.
    const double labelW = 100, fieldX = 10 + labelW, fieldW = selectW - fieldX - 10;
    auto rowTop = [&](int n) { return rowGap + n * (kRowH + rowGap); };
    const char *captions[5] = {"SSID：", "连接方式：", "安全类型：", "密钥：", "确认密钥："};
    for (int n = 0; n < 5; ++n)
        makeCaption(select, localizedString(captions[n]),
                    QRectF(10, rowTop(n) + (kRowH - kLabelH) / 2, labelW, kLabelH));
    ssid_TF_ = makeTextField(select, QRectF(fieldX, rowTop(0), fieldW, kRowH));
    connectWay_PopBtn_ = makePopUp(select, connectWay_Arr_, QRectF(fieldX, rowTop(1), fieldW, kRowH));
    safeType_PopBtn_ = makePopUp(select, safeType_Arr_, QRectF(fieldX, rowTop(2), fieldW, kRowH));
    // The two key fields pass true, unlike the SSID field.
    secretKey_TF_ = makeTextField(select, QRectF(fieldX, rowTop(3), fieldW, kRowH), true);
    sureSecretKey_TF_ = makeTextField(select, QRectF(fieldX, rowTop(4), fieldW, kRowH), true);
    // the rows, made after the box was shown; its hidden title stays hidden
    for (QWidget *w : select->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (w != select->titleLabel()) w->show();

    // Test and set under the selection box, a progress at its left.
    const QSizeF size = W < 430.29 ? QSizeF(66.67, 22.22) : QSizeF(75, 25);
    // The test and set buttons sit 8 points under the selection box. Set is placed left of test
    // with a 10-point gap.
    const double y = select->geometry().bottom() + 8;
    const double right = select->geometry().right();
    wifiTest_Btn_ = makeActionButton(box, localizedString("WiFi检测"),
                                     QRectF(right - size.width(), y, size.width(), size.height()));
    set_Btn_ = makeActionButton(box, localizedString("设置"),
                                QRectF(right - 2 * size.width() - 10, y, size.width(), size.height()));
    // The test progress bar has a fixed width and, in the code shown, is never moved.
    testProgress_Slider_ = makeProgress(box, QRectF(left, y + (size.height() - 20) / 2, 201.26, 20));
    connect(wifiTest_Btn_, &QPushButton::clicked, this, &WireLessSettingsViewController::clickToTestTheWifi);
    connect(set_Btn_, &QPushButton::clicked, this, &WireLessSettingsViewController::clickToSetTheSelectWifi);
}

void WireLessSettingsViewController::reloadList() {
    if (!listModel_) return;
    // The rows are rebuilt from allDataArr_ each time, and the model owns the new items.
    listModel_->removeRows(0, listModel_->rowCount());
    for (const auto &entry : allDataArr_) {
        QList<QStandardItem *> row = {new QStandardItem(QString::number(entry->Signal)), new QStandardItem(entry->strSSID),
                                      new QStandardItem(connectWayText(entry->Mode)),
                                      new QStandardItem(safeTypeText(entry->EncType))};
        listModel_->appendRow(row);
    }
}

QString WireLessSettingsViewController::cellText(int row, int column) const {
    // A column outside the model gives a null item, which yields an empty text.
    if (!listModel_ || row < 0 || row >= listModel_->rowCount()) return QString();
    QStandardItem *item = listModel_->item(row, column);
    return item ? item->text() : QString();
}
