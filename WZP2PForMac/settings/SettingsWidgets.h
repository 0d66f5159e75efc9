#pragma once
// The controls the settings pages are built from, made in one place so that
// every page draws them alike: menu buttons, action buttons, captions, value
// fields, check boxes and pop-ups. A control's tag (the index a menu reads
// back) is kept as a widget property.
#include <QRectF>
#include <QString>
#include <QStringList>

class CircleBorderView;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QMRButton;
class QMRTextField;
class QWidget;

namespace wz::settings {

// A two-state menu button: the white title over "leftBottom_Btn_nor", or
// "leftBottom_Btn_sel" while it is on; its whole title shows on mouse-over.
QMRButton *makeMenuButton(QWidget *parent, const QString &title, int tag, const QRectF &frame);
// An action button: the black title over "DeviceManage_Button_nor"
// ("DeviceManage_Button_sel" while pressed); whole title on mouse-over.
QMRButton *makeActionButton(QWidget *parent, const QString &title, const QRectF &frame);
// A caption: not editable, borderless, light grey 13-point text on a clear
// ground, the middle elided, the whole text on mouse-over.
QMRTextField *makeCaption(QWidget *parent, const QString &text, const QRectF &frame,
                          Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);
// A read-only value: black text on a white ground, shown as plain text.
QMRTextField *makeValueField(QWidget *parent, const QRectF &frame);
// A check box with a light grey title.
QCheckBox *makeCheckBox(QWidget *parent, const QString &title, const QRectF &frame);
QComboBox *makePopUp(QWidget *parent, const QStringList &items, const QRectF &frame);
// An editable text field; `secure` masks it.
QLineEdit *makeTextField(QWidget *parent, const QRectF &frame, bool secure = false);

// Frames are Qt's top-left rectangles in the parent, in points.
void place(QWidget *w, const QRectF &frame);
// A frame given from the parent's bottom-left corner, as Qt's top-left one.
QRectF fromBottom(const QWidget *parent, const QRectF &bottomLeftFrame);

// A group box at a top-left frame with the page's ground colour and, unless
// empty, a light grey bold title.
CircleBorderView *makeGroupBox(QWidget *parent, const QString &title, const QRectF &frame);

// Selects the item with this title; false, selection kept, when none has it.
bool selectItemWithTitle(QComboBox *popUp, const QString &title);

void setTag(QWidget *w, int tag);
int tagOf(const QWidget *w);  // -1 without a tag

// Gives a page its dark ground, RGB (33, 50, 62).
void setPageBackground(QWidget *page);

// Removes every child widget of the page at once (the page's views go).
void removeAllSubviews(QWidget *page);

}  // namespace wz::settings
