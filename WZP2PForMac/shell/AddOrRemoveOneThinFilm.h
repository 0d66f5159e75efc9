#pragma once
// The dimming film: a translucent white sheet over a window's content while
// a modal window runs over it. It takes the clicks meant for everything
// under it, and the window keeps its size while the film is up.
// One film at a time for the whole application.
#include <QSize>

class QWidget;

class AddOrRemoveOneThinFilm {
public:
    // Sent to the main window's content view.
    static void addOneThinFilm(QWidget *contentView);
    // Removes the film (if any) and gives the window its normal size limits.
    static void removeTheThinFilm(QWidget *contentView);

    // The film now up, or null.
    static QWidget *currentFilm();

    // The main window's size limits.
    static QSize normalMinimumSize() { return QSize(1200, 800); }
    static QSize normalMaximumSize();
};
