#pragma once
// The scrolling frame of every list: flat-track scroll bars, the dark look
// and the list background colour. Qt's item views are scroll areas
// themselves, so the look is also offered as a function they apply to
// themselves.
#include <QScrollArea>

class ChangeColorScrollView : public QScrollArea {
    Q_OBJECT
public:
    explicit ChangeColorScrollView(QWidget *parent = nullptr);

    // Gives a scroll area (a table or outline view) the lists' look: the
    // client's scroll bars, background colour, white text, a selection that
    // draws nothing of its own, and the coloured corner.
    static void applyListLook(QAbstractScrollArea *area);
};
