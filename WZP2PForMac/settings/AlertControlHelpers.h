#pragma once
// Small control helpers shared by the alarm page's section files.
#include <QAbstractButton>
#include <QComboBox>
#include <QRadioButton>

namespace wz::alarms {

// Two radio buttons that act as one choice.
inline void setPair(QRadioButton *on, QRadioButton *off, bool isOn) {
    if (on) on->setChecked(isOn);
    if (off) off->setChecked(!isOn);
}

// Selects the item of that index; an index with no item leaves the list.
inline void selectItem(QComboBox *list, int index) {
    if (list && index >= 0 && index < list->count()) list->setCurrentIndex(index);
}

inline int itemOf(const QComboBox *list) { return list ? list->currentIndex() : -1; }
inline bool isOn(const QAbstractButton *b) { return b && b->isChecked(); }
inline void setOn(QAbstractButton *b, bool on) {
    if (b) b->setChecked(on);
}

}  // namespace wz::alarms
