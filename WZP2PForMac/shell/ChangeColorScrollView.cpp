/*
 * Gives a scroll area, table or tree the list look. This means the shell's own scroll bars and
 * corner, no frame, the list background, and white text.
 */
#include "WZP2PForMac/shell/ChangeColorScrollView.h"

#include "WZP2PForMac/shell/ChangeColorTableHeaderView.h"
#include "WZP2PForMac/shell/QMRHideBarScroller.h"
#include "WZP2PForMac/shell/ShellStyle.h"

#include <QPalette>
#include <QTableView>

ChangeColorScrollView::ChangeColorScrollView(QWidget *parent) : QScrollArea(parent) { applyListLook(this); }

void ChangeColorScrollView::applyListLook(QAbstractScrollArea *area) {
    area->setVerticalScrollBar(new QMRHideBarScroller(Qt::Vertical, area));
    area->setHorizontalScrollBar(new QMRHideBarScroller(Qt::Horizontal, area));
    area->setCornerWidget(new ChangeColorCornerView(area));
    area->setFrameShape(QFrame::NoFrame);

    const QColor background = wz::shell::listBackgroundColor();
    QPalette palette = area->palette();
    // Base, AlternateBase and Window all take the background, so alternating rows and the area
    // around the viewport show one colour.
    for (QPalette::ColorRole role : {QPalette::Base, QPalette::AlternateBase, QPalette::Window})
        palette.setColor(role, background);
    // The device trees show the chosen row in their cells; the tables
    // (presets, Wi-Fi networks, users, recordings) by the row itself.
    palette.setColor(QPalette::Highlight,
                     qobject_cast<QTableView *>(area) ? QColor(68, 107, 177) : background);
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::HighlightedText})
        palette.setColor(role, Qt::white);
    area->setPalette(palette);
    area->setAutoFillBackground(true);
    // Auto-fill on both the area and the viewport, with the viewport on Base, makes the palette
    // colour paint behind the content.
    area->viewport()->setAutoFillBackground(true);
    area->viewport()->setBackgroundRole(QPalette::Base);
}
