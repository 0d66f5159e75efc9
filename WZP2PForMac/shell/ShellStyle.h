#pragma once
// The client's shared colours, fonts and texts.
#include <QColor>
#include <QCoreApplication>
#include <QFont>
#include <QString>

namespace wz::shell {

// Message windows and settings pages.
inline QColor windowBackgroundColor() { return QColor(33, 50, 62); }
// Lists and rows.
inline QColor listBackgroundColor() { return QColor(81, 117, 141); }
inline QColor listHeaderColor() { return QColor(80, 97, 126); }
inline QColor topBarColor() { return QColor(32, 48, 61); }
inline QColor lightGrayTextColor() { return QColor(170, 170, 170); }
// The colour of table grid lines, used for the message windows' titles.
inline QColor gridColor() { return QColor(204, 204, 204); }

// The system font at a size in points. Layouts are in points of 1/72 inch
// at 72 per inch, one point per logical pixel, so the size is set in pixels.
inline QFont systemFont(double points, bool bold = false) {
    QFont f;
    f.setPixelSize(qMax(1, qRound(points)));
    f.setBold(bold);
    return f;
}

// `font` in one face that holds both Chinese and Latin, where there is one.
// The default face has no Chinese, and the face the system borrows it from
// draws heavier strokes than the Latin beside it: in a list, a column of
// Chinese next to columns of Latin reads as bold.
inline QFont inOneFaceForBothScripts(QFont font) {
    font.setFamilies({QStringLiteral("Noto Sans CJK SC")});
    return font;
}

// Displayed texts are written in Chinese; the Chinese text is the key of the
// translation table as well.
inline QString localizedString(const char *key) { return QCoreApplication::translate("Localizable", key); }

}  // namespace wz::shell
