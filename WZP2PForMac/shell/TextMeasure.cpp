#include "WZP2PForMac/shell/TextMeasure.h"

#include "WZP2PForMac/shell/ShellStyle.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace wz::shell {
namespace {

// Lays the text out at `width`; calls `line(start, length, naturalWidth,
// height)` for every line and returns the lines' total height.
template <typename F>
void layoutLines(const QString &text, double width, const QFont &font, F &&line) {
    QString body = text;
    body.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(body, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    for (;;) {
        QTextLine l = layout.createLine();
        if (!l.isValid()) break;
        l.setLeadingIncluded(true);
        l.setLineWidth(width);
        line(l.textStart(), l.textLength(), l.naturalTextWidth(), l.height());
    }
    layout.endLayout();
}

}  // namespace

QSizeF sizeForLblContent(const QString &text, double maxWidth, const QFont &font) {
    if (text.isEmpty()) return {0, 0};
    double w = 0, h = 0;
    layoutLines(text, std::max(1.0, maxWidth), font, [&](int, int, double lineWidth, double lineHeight) {
        w = std::max(w, lineWidth);
        h += lineHeight;
    });
    return {std::ceil(w), std::ceil(h)};
}

QSizeF sizeForLblContentFondSize(const QString &text, double maxWidth, int fontSize) {
    return sizeForLblContent(text, maxWidth, systemFont(fontSize));
}

QString textLimitedToLines(const QString &text, double width, const QFont &font, int maxLines) {
    QList<QPair<int, int>> lines;
    layoutLines(text, std::max(1.0, width), font,
                [&](int start, int length, double, double) { lines.append({start, length}); });
    if (lines.size() <= maxLines || maxLines <= 0) return text;
    QString kept = text.left(lines[maxLines - 1].first);
    const QString last = text.mid(lines[maxLines - 1].first).simplified();
    return kept + QFontMetricsF(font).elidedText(last, Qt::ElideRight, width);
}

}  // namespace wz::shell
