#include "Lanscout/LanscoutStyle.h"

#include "uikit/DisabledLook.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QStyleFactory>
#include <QWidget>

namespace lanscout::ui {

QFont systemFont(double points, bool bold)
{
    QFont f;
    f.setPixelSize(qMax(1, qRound(points)));
    f.setBold(bold);
    return f;
}

QPixmap imageNamed(const QString &name)
{
    return QPixmap(QStringLiteral(":/Lanscout/images/") + name + QStringLiteral(".png"));
}

void applyDarkAppearance()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette p;
    p.setColor(QPalette::Window, containerColor());
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::Base, QColor(46, 42, 44));
    p.setColor(QPalette::AlternateBase, QColor(57, 74, 93));
    p.setColor(QPalette::Text, Qt::white);
    p.setColor(QPalette::Button, QColor(70, 78, 88));
    p.setColor(QPalette::ButtonText, Qt::white);
    p.setColor(QPalette::Highlight, QColor(200, 200, 200));
    p.setColor(QPalette::HighlightedText, Qt::black);
    p.setColor(QPalette::ToolTipBase, QColor(46, 42, 44));
    p.setColor(QPalette::ToolTipText, Qt::white);
    QApplication::setPalette(p);
    // A disabled control is faded whole, as the client's are (its colours
    // stay those of every state: grey text faded again would vanish).
    wz::ui::installDisabledLook();
}

void applyCheckBoxLook(QWidget *box)
{
    QPalette p = box->palette();
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    // The style outlines the box in a darker shade of this: light grey, not
    // a dark rim lost in the page.
    p.setColor(QPalette::Window, Qt::white);
    box->setPalette(p);
}

void BorderedPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(QPen(borderColor(), 1));
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

}  // namespace lanscout::ui
