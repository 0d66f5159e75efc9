#pragma once
// Button titles in a colour (and font) of the page's choosing, centred.
#include <QColor>

class QAbstractButton;

namespace wz::shell {

void setTitleColorToColor(QAbstractButton *button, const QColor &color, double fontSize, bool isBold);
void setTitleColorToColor(QAbstractButton *button, const QColor &color);
void setTitleColorToWhite(QAbstractButton *button);

}  // namespace wz::shell
