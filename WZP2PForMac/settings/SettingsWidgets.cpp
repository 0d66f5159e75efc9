/*
 * Factory and helper functions that build the settings pages' widgets with a common look: frames
 * converted to pixels, colours set for every palette group, picture faces taken from the settings
 * art. Integer tags are kept as a dynamic property so callers can find a button by tag, and
 * removeAllSubviews clears a container so it can be rebuilt in place.
 */
#include "WZP2PForMac/settings/SettingsWidgets.h"

#include "WZP2PForMac/settings/SettingsArt.h"
#include "WZP2PForMac/shell/ButtonTitle.h"
#include "WZP2PForMac/shell/CircleBorderView.h"
#include "WZP2PForMac/shell/Geometry.h"
#include "WZP2PForMac/shell/QMRButton.h"
#include "WZP2PForMac/shell/QMRTextField.h"
#include "WZP2PForMac/shell/ShellStyle.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QVariant>

namespace wz::settings {

namespace {

// A dynamic Qt property, so any widget can carry a tag without subclassing.
constexpr const char *kTagProperty = "wzTag";

void colourText(QWidget *w, const QColor &text, const QColor &base) {
    QPalette p = w->palette();
    // Setting all three groups keeps the colours the same when the window is inactive or the
    // widget disabled.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Base, base);
    }
    w->setPalette(p);
}

}  // namespace

void place(QWidget *w, const QRectF &frame) { w->setGeometry(wz::geo::toPixels(frame)); }

// The conversion uses the parent's current height, so the result is only right once the parent has
// its final size.
QRectF fromBottom(const QWidget *parent, const QRectF &bottomLeftFrame) {
    return wz::geo::toQt(bottomLeftFrame, parent->height());
}

CircleBorderView *makeGroupBox(QWidget *parent, const QString &title, const QRectF &frame) {
    auto *box = new CircleBorderView(QRectF(QPointF(0, 0), frame.size()), parent);
    place(box, frame);
    box->setTotalBgColor(wz::shell::windowBackgroundColor());
    // An untitled box gets a plain background; a titled one gets the light title instead.
    if (title.isEmpty()) {
        box->setJustBgColor(wz::shell::windowBackgroundColor());
    } else {
        box->setLightTitle(title);
    }
    return box;
}

QMRButton *makeMenuButton(QWidget *parent, const QString &title, int tag, const QRectF &frame) {
    auto *b = new QMRButton(title, parent);
    place(b, frame);
    // Checkable and without focus, so the checked state, not keyboard focus, shows which page is
    // current.
    b->setCheckable(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setImage(imageNamed(QStringLiteral("leftBottom_Btn_nor")));
    b->setAlternateImage(imageNamed(QStringLiteral("leftBottom_Btn_sel")));
    wz::shell::setTitleColorToWhite(b);
    b->openMouseOverflowEvent();
    // The tag is how the settings page sorts the buttons and decides which one stays checked.
    setTag(b, tag);
    return b;
}

QMRButton *makeActionButton(QWidget *parent, const QString &title, const QRectF &frame) {
    auto *b = new QMRButton(title, parent);
    place(b, frame);
    b->setFocusPolicy(Qt::NoFocus);
    b->setImage(imageNamed(QStringLiteral("DeviceManage_Button_nor")));
    b->setAlternateImage(imageNamed(QStringLiteral("DeviceManage_Button_sel")));
    wz::shell::setTitleColorToColor(b, Qt::black);
    b->openMouseOverflowEvent();
    return b;
}

QMRTextField *makeCaption(QWidget *parent, const QString &text, const QRectF &frame, Qt::Alignment alignment) {
    auto *t = new QMRTextField(text, parent);
    place(t, frame);
    t->setReadOnly(true);
    t->setFrame(false);
    t->setFocusPolicy(Qt::NoFocus);
    t->setAlignment(alignment);
    t->setFont(wz::shell::systemFont(13));
    t->setAttribute(Qt::WA_TranslucentBackground);
    // The style sheet keeps the read-only field looking like a grey label with no box.
    t->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: rgb(170,170,170); border: none; }"));
    t->setCursorPosition(0);
    // Long captions lose characters in the middle, so both ends stay visible.
    t->setElideMode(Qt::ElideMiddle);
    t->openMouseOverflowEvent();
    return t;
}

QMRTextField *makeValueField(QWidget *parent, const QRectF &frame) {
    auto *t = new QMRTextField(parent);
    place(t, frame);
    t->setReadOnly(true);
    // Read-only, yet it can take focus by click, unlike a caption.
    t->setFocusPolicy(Qt::ClickFocus);
    colourText(t, Qt::black, Qt::white);
    t->openMouseOverflowEvent();
    return t;
}

QCheckBox *makeCheckBox(QWidget *parent, const QString &title, const QRectF &frame) {
    auto *c = new QCheckBox(title, parent);
    place(c, frame);
    c->setFocusPolicy(Qt::NoFocus);
    colourText(c, wz::shell::lightGrayTextColor(), Qt::white);
    return c;
}

QComboBox *makePopUp(QWidget *parent, const QStringList &items, const QRectF &frame) {
    auto *c = new QComboBox(parent);
    c->addItems(items);
    place(c, frame);
    c->setFocusPolicy(Qt::NoFocus);
    return c;
}

QLineEdit *makeTextField(QWidget *parent, const QRectF &frame, bool secure) {
    QLineEdit *t = nullptr;
    // Only secure fields use QMRTextField; plain fields are ordinary QLineEdits.
    if (secure) {
        auto *s = new QMRTextField(parent);
        s->setSecure(true);
        t = s;
    } else {
        t = new QLineEdit(parent);
    }
    place(t, frame);
    colourText(t, Qt::black, Qt::white);
    return t;
}

bool selectItemWithTitle(QComboBox *popUp, const QString &title) {
    const int i = popUp->findText(title, Qt::MatchExactly);
    // When no item matches exactly, the current selection is left unchanged and false is returned.
    if (i < 0) return false;
    popUp->setCurrentIndex(i);
    return true;
}

void setTag(QWidget *w, int tag) { w->setProperty(kTagProperty, tag); }

int tagOf(const QWidget *w) {
    const QVariant v = w->property(kTagProperty);
    // -1 for a widget never tagged; menu tags start at 100, so it matches none of them.
    return v.isValid() ? v.toInt() : -1;
}

void setPageBackground(QWidget *page) {
    // Without auto-fill the palette's window colour would not be painted behind the page.
    page->setAutoFillBackground(true);
    QPalette p = page->palette();
    p.setColor(QPalette::Window, wz::shell::windowBackgroundColor());
    page->setPalette(p);
}

void removeAllSubviews(QWidget *page) {
    // Only direct children are collected; their own children go with them when they are deleted.
    const QList<QWidget *> children = page->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *c : children) {
        c->hide();
        // Deletion is deferred so a button whose click triggered the rebuild is not destroyed
        // while its signal is still running.
        c->deleteLater();
        // Detaching at once removes the child from findChildren straight away, before the deferred
        // deletion runs.
        c->setParent(nullptr);
    }
}

}  // namespace wz::settings
