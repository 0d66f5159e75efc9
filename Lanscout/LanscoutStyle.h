#pragma once
// The tool's colours, fonts and images.
#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace lanscout::ui {

// The wizard's background.
inline QColor containerColor() { return QColor(35, 48, 59); }
inline QColor borderColor() { return QColor(64, 64, 64); }  // the panels' dark grey border

// The system font at a size in points (one point per logical pixel).
QFont systemFont(double points, bool bold = false);
// An image of the tool by name ("Show"); null when there is none.
QPixmap imageNamed(const QString &name);
// The dark look of the tool's windows, buttons and tables.
void applyDarkAppearance();
// A check box plain on the dark page: its box in the white of the entry rows
// with a black tick, its title in white.
void applyCheckBoxLook(QWidget *box);
// A panel: a view with a 1-point dark grey border.
class BorderedPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *event) override;
};

}  // namespace lanscout::ui
