/*
 * Sets a button's title colour through its palette, and optionally its font first.
 */
#include "WZP2PForMac/shell/ButtonTitle.h"

#include "WZP2PForMac/shell/ShellStyle.h"

#include <QAbstractButton>
#include <QPalette>

namespace wz::shell {

void setTitleColorToColor(QAbstractButton *button, const QColor &color, double fontSize, bool isBold) {
    button->setFont(systemFont(fontSize, isBold));
    setTitleColorToColor(button, color);
}

void setTitleColorToColor(QAbstractButton *button, const QColor &color) {
    QPalette p = button->palette();
    // All three colour groups get the colour, so the title keeps it when the window is inactive or
    // the button disabled.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::ButtonText, color);
        p.setColor(group, QPalette::WindowText, color);
    }
    button->setPalette(p);
}

void setTitleColorToWhite(QAbstractButton *button) { setTitleColorToColor(button, Qt::white); }

}  // namespace wz::shell
