#pragma once
// How a control the user cannot use looks: faded, whatever draws it. Many of
// our controls set their colours for every state (palettes set per role) or
// paint their own face images, so the style's disabled colours alone would
// leave them looking usable. One application-wide rule instead: a disabled
// button, field, pop-up, spin box or slider is drawn at reduced opacity, and
// drawn as before once it is enabled again.
class QWidget;

namespace wz::ui {

// The opacity a disabled control is drawn at.
inline constexpr double kDisabledOpacity = 0.4;

// Installs the rule on the running application (once; later calls do
// nothing) and applies it to the widgets that already exist.
void installDisabledLook();

// Whether `w` is one of the controls the rule fades: buttons, line edits,
// pop-ups, spin boxes (date and time pickers too) and sliders.
bool isControl(const QWidget *w);

}  // namespace wz::ui
