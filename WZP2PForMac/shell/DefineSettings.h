#pragma once
// Helpers of the settings pages: refusing empty input and enabling or
// disabling every control of a page at once.
#include <QList>
#include <QString>

class QWidget;

namespace DefineSettings {

// True for a null text or one of white space and line breaks only.
bool isEmpty(const QString &text);

// For each view in order: a control (button, text field, slider, choice,
// spin or date field) is enabled or disabled, then its child widgets are
// treated the same way, depth first. Containers themselves stay enabled so
// that a later call can turn their controls back on one by one. A window
// opened over a view (a dialog or message with a parent) keeps its controls.
void setAllSubViewsUserEnable(bool enable, const QList<QWidget *> &views);

// Whether setAllSubViewsUserEnable treats the widget as a control.
bool isControl(const QWidget *w);

}  // namespace DefineSettings
