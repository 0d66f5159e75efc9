/*
 * isEmpty and isControl are plain tests. setAllSubViewsUserEnable walks each view and its direct
 * children recursively. It enables or disables only the widgets isControl accepts, and it does not
 * enter windows that have a parent.
 */
#include "WZP2PForMac/shell/DefineSettings.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTextEdit>
#include <QWidget>

namespace DefineSettings {

// For example, " \n" gives true, while " a " gives false.
bool isEmpty(const QString &text) { return text.isNull() || text.trimmed().isEmpty(); }

bool isControl(const QWidget *w) {
    // qobject_cast matches subclasses too, so a checkbox counts as a button and a date field as a
    // spin box.
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QLineEdit *>(w) ||
           qobject_cast<const QAbstractSlider *>(w) || qobject_cast<const QComboBox *>(w) ||
           qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QTextEdit *>(w);
}

void setAllSubViewsUserEnable(bool enable, const QList<QWidget *> &views) {
    for (QWidget *view : views) {
        // A window opened over the view (a message waiting for the user's
        // answer) is not one of its controls.
        if (!view || (view->isWindow() && view->parentWidget())) continue;
        // A control's own children are walked as well, for example the line edit inside an
        // editable combo box.
        if (isControl(view)) view->setEnabled(enable);
        // Only direct children are taken, and the recursion supplies depth-first order.
        const QList<QWidget *> children = view->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        if (!children.isEmpty()) setAllSubViewsUserEnable(enable, children);
    }
}

}  // namespace DefineSettings
