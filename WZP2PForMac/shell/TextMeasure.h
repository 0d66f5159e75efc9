#pragma once
// The text measure the layouts size labels with: the box a text takes when
// wrapped at a maximum width, line spacing included.
#include <QFont>
#include <QSizeF>
#include <QString>

class QWidget;

namespace wz::shell {

// A null or empty text measures (0, 0). Words wider than `maxWidth` are
// broken, so the width never exceeds it.
QSizeF sizeForLblContent(const QString &text, double maxWidth, const QFont &font);
QSizeF sizeForLblContentFondSize(const QString &text, double maxWidth, int fontSize);

// The width a control needs to show `textWidth` of text on one line: the
// text plus the frame, margins and (a pop-up's) arrow its style puts round
// it. For line edits and pop-ups; any other widget needs the text alone.
double controlWidthForText(const QWidget *control, double textWidth);

// The width of the longest name of `characters` characters in `font`, each
// as wide as a CJK ideograph, the widest characters a name can hold.
double longestNameWidth(const QFont &font, int characters);

// The text cut to at most `maxLines` lines at `width`, the last one elided,
// for fields that show a limited number of lines.
QString textLimitedToLines(const QString &text, double width, const QFont &font, int maxLines);

}  // namespace wz::shell
