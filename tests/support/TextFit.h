#pragma once
// A walk over a window's widgets that names every text a user cannot read
// whole: wider than the space it is drawn in, its glyphs cut by its own
// rectangle or by a parent that does not scroll that way, lying over another
// text, or too close in colour to what is under it on screen. A text elided
// on purpose passes when its whole text is the tool tip: a label showing
// "…" with the whole text as tool tip, a list or tree row whose tool tip is
// the whole text (the view elides), or a widget that draws its text elided
// itself and says so with the property kElidesProperty.
//
// Checked: labels, buttons (push, check, radio), line edits (their text, or
// the placeholder while empty), pop-ups' current text, group box titles,
// header sections and the visible rows of lists, tables and trees, and a list
// or tree that shows a horizontal scroll bar although its rows fit its width.
// Text a widget paints by itself is beyond the walk.
#include <QList>
#include <QString>

#include <string>

class QWidget;

namespace wztest {

// Set (to any value) on a widget that draws its text elided when it does not
// fit, keeping the whole text as its tool tip.
inline constexpr const char *kElidesProperty = "wzElidesText";
// A QFont set on a line edit that draws its placeholder in that font.
inline constexpr const char *kPlaceholderFontProperty = "wzPlaceholderFont";
// Set true on a push button that draws its title itself, centred and wrapped
// over the whole button (over a face image), not in the style's contents box.
inline constexpr const char *kTitleOverImageProperty = "wzTitleOverImage";

struct TextMisfit {
    QString where;    // the window, then the widget: "DownloadWindowController > QLabel#name"
    QString text;
    QString problem;  // "14 px wider than its space", "cut by QScrollArea at the right", ...
};

struct TextFitOptions {
    bool overlaps = true;   // texts of different widgets lying over each other
    bool contrast = true;   // read from a picture of the window
    double minContrast = 2.5;  // the contrast ratio below which a text is hard to read
};

// Every misfit among the visible widgets under `root` (itself included).
QList<TextMisfit> textMisfits(QWidget *root, const TextFitOptions &options = {});

// One line per misfit, for a failure message.
std::string describe(const QList<TextMisfit> &misfits);

}  // namespace wztest
