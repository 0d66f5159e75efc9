#pragma once
// The text measure the layouts size labels with: the box a text takes when
// wrapped at a maximum width, line spacing included.
#include <QFont>
#include <QSizeF>
#include <QString>

namespace wz::shell {

// A null or empty text measures (0, 0). Words wider than `maxWidth` are
// broken, so the width never exceeds it.
QSizeF sizeForLblContent(const QString &text, double maxWidth, const QFont &font);
QSizeF sizeForLblContentFondSize(const QString &text, double maxWidth, int fontSize);

// The text cut to at most `maxLines` lines at `width`, the last one elided,
// for fields that show a limited number of lines.
QString textLimitedToLines(const QString &text, double width, const QFont &font, int maxLines);

}  // namespace wz::shell
