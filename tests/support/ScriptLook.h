#pragma once
// How Chinese and Latin look side by side in a drawn text: the faces their
// glyphs come from, and how bright and how wide the strokes of each are in a
// picture of light text on a darker ground. A Latin face whose Chinese is
// borrowed from another face draws the Chinese heavier; a thin Latin face
// draws its strokes grey where the Chinese ones are white.
#include <QFont>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QImage>
#include <QRawFont>
#include <QRect>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <string>

namespace wztest {

// The families of the faces the glyphs of `text` come from, drawn in `font`.
inline QSet<QString> faceFamilies(const QString &text, const QFont &font) {
    QSet<QString> out;
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    for (const QGlyphRun &run : layout.glyphRuns()) out.insert(run.rawFont().familyName());
    return out;
}

// How the strokes of the Han characters and of the Latin letters and digits
// of `text` look, drawn in `font` within `row` of `image`, light on a darker
// ground and ending at the row's rightmost stroke. Coverage runs from 0 (the
// ground) to 1 (the colour of the row's brightest pixel).
struct StrokeLook {
    // the coverage of the script's brightest pixel: below 1, the script is
    // drawn in a darker colour than the brightest text of the row
    double peak = 0;
    // the mean width in pixels (coverage summed across) of its upright stems
    double stem = 0;
};
struct ScriptStrokes {
    StrokeLook han;
    StrokeLook latin;
};

inline ScriptStrokes scriptStrokes(const QImage &image, const QRect &row, const QFont &font, const QString &text) {
    const QRect box = row.intersected(image.rect());
    const int ground = qGray(image.pixel(box.left(), box.top()));
    int full = ground + 1;
    for (int x = box.left(); x <= box.right(); ++x)
        for (int y = box.top(); y <= box.bottom(); ++y) full = std::max(full, qGray(image.pixel(x, y)));
    const auto coverage = [&](int x, int y) {
        return std::max(0, qGray(image.pixel(x, y)) - ground) / double(full - ground);
    };
    constexpr double kTouched = 0.15;
    int end = -1;  // one past the text's last stroke
    for (int x = box.right(); x >= box.left() && end < 0; --x)
        for (int y = box.top(); y <= box.bottom(); ++y)
            if (coverage(x, y) > 0.5) {
                end = x + 1;
                break;
            }
    if (end < 0) return {};
    struct Sums {
        double peak = 0, stems = 0;
        int count = 0;
    } han, latin;
    const QFontMetrics fm(font);
    const int start = end - fm.horizontalAdvance(text);
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        Sums *sums = c.script() == QChar::Script_Han ? &han : c.isLetterOrNumber() ? &latin : nullptr;
        if (!sums) continue;
        const int from = std::max(box.left(), start + fm.horizontalAdvance(text.left(i)));
        const int to = std::min(box.right(), start + fm.horizontalAdvance(text.left(i + 1)) - 1);
        // a run of touched pixels along a line, as wide as a stem, that the
        // lines above and below touch too: a cut across an upright stem
        const auto touchedOver = [&](int y, int left, int right) {
            if (y < box.top() || y > box.bottom()) return false;
            for (int x = left; x <= right; ++x)
                if (coverage(x, y) > kTouched) return true;
            return false;
        };
        for (int y = box.top(); y <= box.bottom(); ++y) {
            double across = 0;
            int left = from;
            for (int x = from; x <= to + 1; ++x) {
                const double v = x <= to ? coverage(x, y) : 0;
                if (v > kTouched) {
                    if (across == 0) left = x;
                    across += v;
                    sums->peak = std::max(sums->peak, v);
                    continue;
                }
                if (across > 0 && x - left <= 3 && touchedOver(y - 1, left, x - 1) && touchedOver(y + 1, left, x - 1)) {
                    sums->stems += across;
                    ++sums->count;
                }
                across = 0;
            }
        }
    }
    const auto look = [](const Sums &s) { return StrokeLook{s.peak, s.count ? s.stems / s.count : 0}; };
    return {look(han), look(latin)};
}

// What sets the Chinese of `text` apart from its Latin when drawn in `font`
// within `row` of `image`: more than one face, a script drawn darker than
// the row's brightest text, or stems a tenth wider or narrower than the
// other script's. Empty when they look alike.
inline std::string mixedScriptsMisfit(const QImage &image, const QRect &row, const QFont &font, const QString &text) {
    QStringList misfits;
    const QSet<QString> faces = faceFamilies(text, font);
    if (faces.size() != 1) misfits << QStringLiteral("faces %1").arg(QStringList(faces.values()).join(QLatin1String(", ")));
    const ScriptStrokes strokes = scriptStrokes(image, row, font, text);
    if (strokes.han.peak < 0.9 || strokes.latin.peak < 0.9)
        misfits << QStringLiteral("peaks %1 (Chinese) and %2 (Latin)").arg(strokes.han.peak).arg(strokes.latin.peak);
    if (strokes.han.stem <= 0 || std::abs(strokes.latin.stem / strokes.han.stem - 1) > 0.1)
        misfits << QStringLiteral("stems %1 px (Chinese) and %2 px (Latin)").arg(strokes.han.stem).arg(strokes.latin.stem);
    return misfits.join(QLatin1String("; ")).toStdString();
}

}  // namespace wztest
