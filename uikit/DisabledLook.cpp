#include "uikit/DisabledLook.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QPointer>

namespace wz::ui {

namespace {

// Marks the effects this rule owns, so a widget's own effect is left alone.
constexpr const char *kOwnEffect = "wzDisabledLook";

// The control that draws `w` as a whole: a spin box's line edit is faded
// with its spin box, a pop-up's editor with its pop-up.
bool insideControl(const QWidget *w) {
    for (const QWidget *p = w->parentWidget(); p && !w->isWindow(); w = p, p = p->parentWidget())
        if (isControl(p)) return true;
    return false;
}

void applyTo(QWidget *w) {
    if (!isControl(w) || insideControl(w)) return;
    QGraphicsEffect *effect = w->graphicsEffect();
    const bool ours = effect && effect->property(kOwnEffect).toBool();
    if (effect && !ours) return;
    if (w->isEnabled()) {
        if (ours) w->setGraphicsEffect(nullptr);  // deletes it
        return;
    }
    if (ours) return;
    auto *fade = new QGraphicsOpacityEffect(w);
    fade->setProperty(kOwnEffect, true);
    fade->setOpacity(kDisabledOpacity);
    w->setGraphicsEffect(fade);
}

class DisabledLookFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        // EnabledChange follows every change of state, a parent's included;
        // Polish catches a control made inside a container already disabled
        // (its EnabledChange came while it was still being constructed).
        const QEvent::Type type = event->type();
        if ((type == QEvent::EnabledChange || type == QEvent::Polish) && watched->isWidgetType())
            applyTo(static_cast<QWidget *>(watched));
        return false;
    }
};

}  // namespace

bool isControl(const QWidget *w) {
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QLineEdit *>(w) ||
           qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractSpinBox *>(w) ||
           qobject_cast<const QAbstractSlider *>(w);
}

void installDisabledLook() {
    static QPointer<DisabledLookFilter> installed;
    if (installed || !qApp) return;
    installed = new DisabledLookFilter(qApp);
    qApp->installEventFilter(installed);
    for (QWidget *w : QApplication::allWidgets()) applyTo(w);
}

}  // namespace wz::ui
