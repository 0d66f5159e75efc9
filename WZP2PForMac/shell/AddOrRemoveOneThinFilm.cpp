/*
 * Lays a translucent white film over a content view to dim it and swallow mouse and wheel input,
 * keeping at most one film in a static slot. Adding first removes any existing film and fixes the
 * window at its current size, then puts the film on top as a child covering the content view.
 * Removing deletes the film and restores the window's minimum size and a maximum of the primary
 * screen's available size plus 100 in each direction.
 */
#include "WZP2PForMac/shell/AddOrRemoveOneThinFilm.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QWidget>

namespace {

// Paints the dim and swallows pointer input; keyboard input of the window
// below is blocked by the modal window or the notice's cover.
class ThinFilm : public QWidget {
public:
    explicit ThinFilm(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("ThinFilm"));
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(255, 255, 255, 77)); }
    void mousePressEvent(QMouseEvent *e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent *e) override { e->accept(); }
    void mouseDoubleClickEvent(QMouseEvent *e) override { e->accept(); }
    void wheelEvent(QWheelEvent *e) override { e->accept(); }
};

QPointer<QWidget> &filmSlot() {
    static QPointer<QWidget> slot;
    return slot;
}

}  // namespace

QSize AddOrRemoveOneThinFilm::normalMaximumSize() {
    const QScreen *screen = QGuiApplication::primaryScreen();
    // With no primary screen, 1920 × 1080 is used, which gives a maximum of 2020 × 1180.
    const QSize visible = screen ? screen->availableGeometry().size() : QSize(1920, 1080);
    return visible + QSize(100, 100);
}

QWidget *AddOrRemoveOneThinFilm::currentFilm() { return filmSlot().data(); }

void AddOrRemoveOneThinFilm::addOneThinFilm(QWidget *contentView) {
    if (!contentView) return;
    // Removing first keeps a single film even when add is called twice in a row.
    removeTheThinFilm(contentView);
    QWidget *window = contentView->window();
    // The window can't be resized while the film covers it. removeTheThinFilm undoes this.
    window->setFixedSize(window->size());

    auto *film = new ThinFilm(contentView);
    film->setGeometry(contentView->rect());
    film->raise();
    film->show();
    filmSlot() = film;
}

void AddOrRemoveOneThinFilm::removeTheThinFilm(QWidget *contentView) {
    if (QWidget *film = filmSlot().data()) {
        // The slot is cleared before the delete.
        filmSlot() = nullptr;
        delete film;
    }
    if (!contentView) return;
    QWidget *window = contentView->window();
    window->setMinimumSize(normalMinimumSize());
    window->setMaximumSize(normalMaximumSize());
}
