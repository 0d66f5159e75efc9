#pragma once
// A walk over a window's widgets that names every text a user cannot read
// whole: wider than the space it is drawn in, its glyphs cut by its own
// rectangle or by a parent that does not scroll that way, lying over another
// text, or too close in colour to what is under it on screen. It also names
// a widget that covers part of another's text or frame, and a disabled
// control drawn just as it is when enabled. A text elided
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
//
// Covering: a widget stacked above another one (a later sibling of it or of
// one of its parents) that draws over part of the other's text, or over part
// of the edge the other draws (its frame, its ground's border), is named with
// the one it covers. A widget that covers the other whole (a waiting bar, a
// backing view under a field of the same frame) hides it on purpose, and a
// picture laid within a button shows that button's face: neither is named.
//
// Disabled controls: each disabled button, field, pop-up, spin box and slider
// in sight is drawn as it is and again with it enabled (its own picture,
// children and effects included). The control is compared with itself, so
// whatever draws it (the style, a palette, a style sheet, its own painting)
// is judged by what it shows: when the two pictures differ in fewer than
// one in fifty of the pixels it draws, the user cannot tell that it does
// nothing.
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

// Set on a widget that its layout lays over part of a sibling on purpose,
// with that sibling (a QWidget *) as the value: the two are not named.
inline constexpr const char *kLaidOverProperty = "wzLaidOver";

struct TextMisfit {
    QString where;    // the window, then the widget: "DownloadWindowController > QLabel#name"
    QString text;
    QString problem;  // "14 px wider than its space", "cut by QScrollArea at the right", ...
};

struct TextFitOptions {
    bool overlaps = true;   // texts of different widgets lying over each other
    bool contrast = true;   // read from a picture of the window
    double minContrast = 2.5;  // the contrast ratio below which a text is hard to read
    bool covers = true;        // widgets drawing over part of another's text or frame
    bool disabledLook = true;  // disabled controls drawn as enabled ones
};

// Every misfit among the visible widgets under `root` (itself included).
// The disabled-look check enables each disabled control for a moment (its
// explicitly disabled parents with it) and disables it again.
QList<TextMisfit> textMisfits(QWidget *root, const TextFitOptions &options = {});

// One line per misfit, for a failure message.
std::string describe(const QList<TextMisfit> &misfits);

}  // namespace wztest
