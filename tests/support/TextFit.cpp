#include "tests/support/TextFit.h"

#include "uikit/DisabledLook.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QRawFont>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QTextLayout>
#include <QTreeView>

#include <algorithm>
#include <cmath>

namespace wztest {
namespace {

// A text as a widget draws it: the words, the font, the box it is laid out
// in and the alignment and wrapping flags, in the widget's coordinates.
struct DrawnText {
    QWidget *widget = nullptr;
    QString text;
    QFont font;
    QRectF box;
    int flags = 0;
    // Whether the widget elides it on purpose when it does not fit.
    bool elidesWithTip = false;
    // Whether the text's pixels are its own (the contrast and overlap checks
    // apply): not for rows of a view, which share the view's pixels.
    bool ownPixels = true;
};

struct Laid {
    double widest = 0;   // the widest line's advance
    QRectF ink;          // the glyphs' union, in the widget's coordinates
};

// Lays the text out as QPainter::drawText(rect, flags, text) does: lines
// separated by the font's leading, each aligned on its own, the block
// aligned vertically; returns the widest advance and the glyphs' ink.
Laid layOut(const DrawnText &t) {
    QString body = t.text;
    body.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(body, t.font);
    QTextOption option;
    const bool wrap = t.flags & (Qt::TextWordWrap | Qt::TextWrapAnywhere);
    option.setWrapMode((t.flags & Qt::TextWrapAnywhere) ? QTextOption::WrapAnywhere
                       : wrap                           ? QTextOption::WordWrap
                                                        : QTextOption::ManualWrap);
    layout.setTextOption(option);
    const double leading = QFontMetricsF(t.font).leading();
    double height = -leading;
    Laid out;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(wrap ? t.box.width() : 1e6);
        height += leading;
        line.setPosition(QPointF(0, height));
        height += line.height();
        out.widest = std::max(out.widest, line.naturalTextWidth());
    }
    layout.endLayout();
    double yoff = 0;
    if (t.flags & Qt::AlignBottom) yoff = t.box.height() - height;
    else if (t.flags & Qt::AlignVCenter) yoff = (t.box.height() - height) / 2;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        double xoff = 0;
        if (t.flags & Qt::AlignRight) xoff = t.box.width() - line.naturalTextWidth();
        else if (t.flags & Qt::AlignHCenter) xoff = (t.box.width() - line.naturalTextWidth()) / 2;
        const QPointF at = t.box.topLeft() + QPointF(xoff, yoff);
        for (const QGlyphRun &run : line.glyphRuns()) {
            const QRawFont raw = run.rawFont();
            const QList<quint32> glyphs = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            for (int g = 0; g < glyphs.size(); ++g) {
                const QRectF ink = raw.boundingRect(glyphs[g]);
                if (!ink.isEmpty()) out.ink |= ink.translated(positions[g] + at);
            }
        }
    }
    return out;
}

QString describeWidget(const QWidget *w) {
    QString s = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty()) s += QLatin1Char('#') + w->objectName();
    return s;
}

// The window, the nearest page-like ancestor (a class of ours, not Qt's),
// and the widget.
QString whereIs(const QWidget *w) {
    QString where = describeWidget(w->window());
    for (const QWidget *p = w->parentWidget(); p && p != w->window(); p = p->parentWidget()) {
        if (!QByteArray(p->metaObject()->className()).startsWith('Q')) {
            where += QStringLiteral(" > ") + describeWidget(p);
            break;
        }
    }
    return w == w->window() ? where : where + QStringLiteral(" > ") + describeWidget(w);
}

QString elisionOf(const QString &text) { return text.contains(QChar(0x2026)) ? text : QString(); }

// ---- the widgets' texts

void addLabel(QLabel *l, QList<DrawnText> &out) {
    if (l->text().isEmpty() || !l->pixmap().isNull()) return;
    const Qt::TextFormat format = l->textFormat();
    if (format == Qt::RichText || format == Qt::MarkdownText ||
        (format == Qt::AutoText && Qt::mightBeRichText(l->text())))
        return;  // laid out by a text document; not measured here
    DrawnText t{l, l->text(), l->font(), QRectF(l->contentsRect()).adjusted(l->margin(), l->margin(), -l->margin(),
                                                                           -l->margin()),
                int(l->alignment()) | (l->wordWrap() ? Qt::TextWordWrap : 0)};
    // a label showing an elision must carry the whole text as its tool tip
    t.elidesWithTip = l->property(kElidesProperty).isValid();
    out.append(t);
}

void addLineEdit(QLineEdit *e, QList<DrawnText> &out) {
    const bool placeholder = e->text().isEmpty();
    const QString text = placeholder ? e->placeholderText() : e->displayText();
    if (text.isEmpty()) return;
    QStyleOptionFrame opt;
    opt.initFrom(e);
    opt.rect = e->rect();
    opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
    opt.midLineWidth = 0;
    opt.state |= QStyle::State_Sunken;
    QRect r = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e);
    r = r.marginsRemoved(e->textMargins());
    r.adjust(2, 1, -2, -1);  // QLineEdit's own margins round its text
    const QVariant placeholderFont = e->property(kPlaceholderFontProperty);
    DrawnText t{e, text, placeholder && placeholderFont.isValid() ? placeholderFont.value<QFont>() : e->font(),
                QRectF(r), int(QStyle::visualAlignment(e->layoutDirection(), e->alignment()))};
    t.elidesWithTip = !placeholder && e->property(kElidesProperty).isValid();
    out.append(t);
}

void addComboBox(QComboBox *c, QList<DrawnText> &out) {
    if (c->isEditable() || c->currentText().isEmpty()) return;  // an editable one's line edit is walked
    QStyleOptionComboBox opt;
    opt.initFrom(c);
    opt.editable = false;
    opt.frame = c->hasFrame();
    opt.currentText = c->currentText();
    opt.currentIcon = c->itemIcon(c->currentIndex());
    opt.iconSize = c->iconSize();
    opt.subControls = QStyle::SC_All;
    QRect r = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
    if (!opt.currentIcon.isNull()) r.setLeft(r.left() + opt.iconSize.width() + 4);
    DrawnText t{c, c->currentText(), c->font(), QRectF(r.adjusted(1, 0, -1, 0)), int(Qt::AlignLeft | Qt::AlignVCenter)};
    t.elidesWithTip = c->property(kElidesProperty).isValid();
    out.append(t);
}

void addButton(QAbstractButton *b, QList<DrawnText> &out) {
    if (b->text().isEmpty()) return;
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    opt.icon = b->icon();
    opt.iconSize = b->iconSize();
    QRect r;
    int flags = Qt::AlignLeft | Qt::AlignVCenter;
    if (qobject_cast<QCheckBox *>(b)) {
        r = b->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, b);
    } else if (qobject_cast<QRadioButton *>(b)) {
        r = b->style()->subElementRect(QStyle::SE_RadioButtonContents, &opt, b);
    } else if (auto *p = qobject_cast<QPushButton *>(b)) {
        if (p->property(kTitleOverImageProperty).toBool()) {
            // a face image under a title drawn centred and wrapped over the whole button
            r = b->rect();
            flags = Qt::AlignCenter | Qt::TextWordWrap;
        } else {
            if (p->isFlat()) opt.features |= QStyleOptionButton::Flat;
            r = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
            flags = Qt::AlignCenter;
        }
    } else {
        return;  // tool buttons and others lay out their text themselves
    }
    if (!opt.icon.isNull() && !(flags & Qt::TextWordWrap)) r.setLeft(r.left() + opt.iconSize.width() + 4);
    DrawnText t{b, QString(b->text()).remove(QRegularExpression(QStringLiteral("&(?!&)"))), b->font(), QRectF(r),
                flags};
    t.elidesWithTip = b->property(kElidesProperty).isValid();
    out.append(t);
}

void addGroupBox(QGroupBox *g, QList<DrawnText> &out) {
    if (g->title().isEmpty()) return;
    QStyleOptionGroupBox opt;
    opt.initFrom(g);
    opt.text = g->title();
    opt.lineWidth = 1;
    opt.midLineWidth = 0;
    opt.textAlignment = g->alignment();
    opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    if (g->isCheckable()) opt.subControls |= QStyle::SC_GroupBoxCheckBox;
    if (g->isFlat()) opt.features |= QStyleOptionFrame::Flat;
    const QRect r = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
    out.append({g, g->title(), g->font(), QRectF(r), int(Qt::AlignCenter)});
}

// Reaches the view's protected item option, which the delegates measure with.
struct ItemViewAccess : QAbstractItemView {
    static void initOption(const QAbstractItemView *view, QStyleOptionViewItem *option) {
        (view->*(&ItemViewAccess::initViewItemOption))(option);
    }
    static int horizontalOffsetOf(const QAbstractItemView *view) {
        return (view->*(&ItemViewAccess::horizontalOffset))();
    }
};

// ---- the checks

void check(const DrawnText &t, QList<TextMisfit> &misfits, QList<QPair<DrawnText, QRect>> &shown,
           QHash<const QWidget *, QRectF> &inks) {
    QWidget *w = t.widget;
    const Laid laid = layOut(t);
    const QString where = whereIs(w);
    auto report = [&](const QString &problem) { misfits.append({where, t.text, problem}); };
    const QString tip = w->toolTip();
    const bool fits = laid.widest <= t.box.width() + 0.5;
    // a label showing an ellipsis shows part of a text kept elsewhere
    // (an ellipsis that ends it within two glyphs of the box's edge, as an
    // elision does; not one the sentence ends with)
    const bool showsElision = qobject_cast<QLabel *>(w) && !elisionOf(t.text).isEmpty() &&
                              laid.widest > t.box.width() - 2 * QFontMetricsF(t.font).horizontalAdvance(QChar(0x4E00));
    if (showsElision || (!fits && t.elidesWithTip)) {
        // elided on purpose: the whole text must be at hand
        const bool whole = showsElision ? !tip.isEmpty() && elisionOf(tip).isEmpty() : tip == t.text;
        if (!whole) report(QStringLiteral("elided without its whole text as tool tip"));
    } else if (!fits) {
        report(QStringLiteral("%1 px wider than its space (%2 px)")
                   .arg(std::ceil(laid.widest - t.box.width()))
                   .arg(t.box.width()));
    }
    if (laid.ink.isEmpty()) return;
    QRectF ink = laid.ink;
    if (!fits && t.elidesWithTip) ink &= t.box;  // drawn elided, within its box
    if (!t.elidesWithTip || fits) {
        if (ink.top() < -0.5 || ink.bottom() > w->height() + 0.5)
            report(QStringLiteral("glyphs cut at the %1 (%2 px high, the glyphs need %3 px)")
                       .arg(ink.top() < -0.5 ? QStringLiteral("top") : QStringLiteral("bottom"))
                       .arg(w->height())
                       .arg(std::ceil(ink.height())));
        else if (fits && (ink.left() < -0.5 || ink.right() > w->width() + 0.5))
            report(QStringLiteral("glyphs cut at the %1").arg(ink.left() < -0.5 ? QStringLiteral("left")
                                                                                 : QStringLiteral("right")));
    }
    ink &= QRectF(w->rect());
    if (t.ownPixels) inks[w] |= ink;
    // the parents clip what lies outside them, unless they scroll that way
    QWidget *child = w;
    for (QWidget *p = w->parentWidget(); p && !child->isWindow(); child = p, p = p->parentWidget()) {
        ink.translate(child->pos());
        const QRectF inside = ink & QRectF(p->rect());
        if (inside.isEmpty()) return;  // out of sight: scrolled away
        auto *area = p->parentWidget() ? qobject_cast<QAbstractScrollArea *>(p->parentWidget()) : nullptr;
        const bool viewport = area && area->viewport() == p;
        const bool cutSideways = inside.width() < ink.width() - 0.5;
        const bool cutUpOrDown = inside.height() < ink.height() - 0.5;
        // a list scrolls its rows up and down, with or without a bar
        if (cutSideways && !(viewport && area->horizontalScrollBar()->isVisible()))
            report(QStringLiteral("cut by %1 at the %2")
                       .arg(describeWidget(p), inside.left() > ink.left() ? QStringLiteral("left") : QStringLiteral("right")));
        else if (cutUpOrDown && !viewport)
            report(QStringLiteral("cut by %1 at the %2")
                       .arg(describeWidget(p), inside.top() > ink.top() ? QStringLiteral("top") : QStringLiteral("bottom")));
        if (viewport) {
            ink = inside;
            break;
        }
        ink = inside;
    }
    if (!t.ownPixels) return;
    // in the window's coordinates, as far as the widget itself is not covered
    const QRect local = w->visibleRegion().boundingRect() & (laid.ink & QRectF(w->rect())).toAlignedRect();
    if (local.isEmpty()) return;
    shown.append({t, QRect(w->mapTo(w->window(), local.topLeft()), local.size())});
}

void checkItemView(QAbstractItemView *view, QList<TextMisfit> &misfits) {
    if (!view->model() || qobject_cast<QHeaderView *>(view)) return;
    QStyleOptionViewItem option;
    ItemViewAccess::initOption(view, &option);
    const QRect viewport = view->viewport()->rect();
    const bool scrollsSideways = view->horizontalScrollBar()->isVisible();
    const QString where = whereIs(view);
    // the right end of the widest row in sight, in the list's own coordinates
    int contentRight = 0;
    // the rows in sight, depth first (a tree's children under their parents)
    QList<QModelIndex> pending = {QModelIndex()};
    int seen = 0;
    while (!pending.isEmpty() && seen < 2000) {
        const QModelIndex parent = pending.takeFirst();
        auto *tree = qobject_cast<QTreeView *>(view);
        for (int row = 0; row < view->model()->rowCount(parent); ++row) {
            for (int column = 0; column < view->model()->columnCount(parent); ++column) {
                const QModelIndex index = view->model()->index(row, column, parent);
                if (column == 0 && tree && tree->isExpanded(index)) pending.append(index);
                const QRect r = view->visualRect(index);
                if (r.isEmpty() || !r.intersects(viewport) || view->indexWidget(index)) continue;
                ++seen;
                const QString text = index.data(Qt::DisplayRole).toString();
                if (text.isEmpty()) continue;
                QStyleOptionViewItem o = option;
                o.rect = r;
                const int need = view->itemDelegateForIndex(index)->sizeHint(o, index).width();
                contentRight = std::max(contentRight, r.left() + ItemViewAccess::horizontalOffsetOf(view) + need);
                const int room = scrollsSideways ? r.width() : std::min(r.right(), viewport.right()) - r.left() + 1;
                if (need <= room) continue;
                const bool elided = view->textElideMode() != Qt::ElideNone && need > r.width();
                if (elided && index.data(Qt::ToolTipRole).toString() == text) continue;
                misfits.append({where, text,
                                need > r.width() ? QStringLiteral("%1 px wider than its cell%2")
                                                       .arg(need - r.width())
                                                       .arg(elided ? QStringLiteral(", elided without tool tip") : QString())
                                                 : QStringLiteral("cut at the right of the list, which does not scroll")});
            }
        }
    }
    // a scroll bar that only shows empty columns: the list is wider than its rows
    if (scrollsSideways && seen > 0 && contentRight <= viewport.width())
        misfits.append({where, QStringLiteral("(horizontal scroll bar)"),
                        QStringLiteral("scrolls sideways although its widest row (%1 px) fits its %2 px")
                            .arg(contentRight)
                            .arg(viewport.width())});
}

void checkHeader(QHeaderView *header, QList<TextMisfit> &misfits) {
    if (!header->model() || !header->isVisible()) return;
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    for (int s = 0; s < header->count(); ++s) {
        if (header->isSectionHidden(s)) continue;
        const QString text = header->model()->headerData(s, header->orientation(), Qt::DisplayRole).toString();
        if (text.isEmpty()) continue;
        const int need = int(std::ceil(QFontMetricsF(header->font()).horizontalAdvance(text))) + 2 * margin;
        const int room = header->orientation() == Qt::Horizontal ? header->sectionSize(s) : header->width();
        if (need > room)
            misfits.append({whereIs(header), text, QStringLiteral("%1 px wider than its header section").arg(need - room)});
    }
}

// A label showing a picture and no text.
bool isPicture(const QWidget *w) {
    auto *l = qobject_cast<const QLabel *>(w);
    return l && !l->pixmap().isNull() && l->text().isEmpty();
}

bool related(const QWidget *a, const QWidget *b) { return a->isAncestorOf(b) || b->isAncestorOf(a); }

// Whether a widget stacked above `w` (a later sibling of it or of one of its
// parents) covers the whole of `inWindow`, as a waiting bar lies over the
// text it hides.
// With `opaque`, only a widget that draws a ground (or a picture) counts.
bool coveredFromAbove(const QWidget *w, const QRect &inWindow, bool opaque = false) {
    for (const QWidget *x = w; x && !x->isWindow() && x->parentWidget(); x = x->parentWidget()) {
        const QObjectList &siblings = x->parentWidget()->children();
        for (qsizetype i = siblings.indexOf(x) + 1; i < siblings.size(); ++i) {
            auto *s = qobject_cast<const QWidget *>(siblings[i]);
            if (!s || s->isWindow() || !s->isVisible()) continue;
            if (opaque && !s->autoFillBackground() && !s->testAttribute(Qt::WA_OpaquePaintEvent) && !isPicture(s))
                continue;
            if (QRect(s->mapTo(w->window(), QPoint(0, 0)), s->size()).contains(inWindow)) return true;
        }
    }
    return false;
}

double luminance(QRgb c) {
    auto lin = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(qRed(c)) + 0.7152 * lin(qGreen(c)) + 0.0722 * lin(qBlue(c));
}

// The text's colour against its ground, read from the picture: the ground
// is the commonest colour round the glyphs, the text the one farthest from it.
void checkContrast(const QImage &picture, const DrawnText &t, const QRect &inWindow, double minContrast,
                   QList<TextMisfit> &misfits) {
    const QRect area = inWindow.adjusted(-2, -2, 2, 2) & picture.rect();
    if (area.width() < 2 || area.height() < 2) return;
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) ++counts[picture.pixel(x, y) | 0xff000000u];
    QRgb ground = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) most = it.value(), ground = it.key();
    const double lg = luminance(ground);
    QRgb ink = ground;
    double far = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double d = std::abs(luminance(it.key()) - lg);
        if (d > far) far = d, ink = it.key();
    }
    const double li = luminance(ink);
    const double ratio = (std::max(li, lg) + 0.05) / (std::min(li, lg) + 0.05);
    if (ratio < minContrast && !coveredFromAbove(t.widget, inWindow))
        misfits.append({whereIs(t.widget), t.text,
                        QStringLiteral("hard to read: %1 on %2 (contrast %3)")
                            .arg(QColor(ink).name(), QColor(ground).name())
                            .arg(ratio, 0, 'f', 2)});
}


// ---- covering

// What `w` draws itself (its children left out) in `area` of its own
// coordinates, transparent where it draws nothing.
QImage ownPixels(QWidget *w, const QRect &area) {
    QImage img(area.size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    w->render(&img, QPoint(), QRegion(area), QWidget::RenderFlags());
    return img;
}

// Whether a widget can draw anything of its own: a plain container without
// a ground draws nothing (its children are walked by themselves).
bool mayDraw(const QWidget *w) {
    return w->metaObject() != &QWidget::staticMetaObject || w->autoFillBackground() ||
           w->testAttribute(Qt::WA_StyledBackground);
}

// A widget in sight under a common parent: its whole rectangle and the part
// of it its parents let through, both in that parent's coordinates.
struct Placed {
    QWidget *widget;
    QRect whole;
    QRect shown;
};

void collectPlaced(QWidget *w, const QPoint &origin, const QRect &clip, QList<Placed> &out) {
    const QRect whole(origin, w->size());
    const QRect shown = whole & clip;
    if (shown.isEmpty()) return;
    if (mayDraw(w)) out.append({w, whole, shown});
    for (QObject *o : w->children()) {
        auto *c = qobject_cast<QWidget *>(o);
        if (c && !c->isWindow() && c->isVisible()) collectPlaced(c, origin + c->pos(), shown, out);
    }
}

// Whether `below` has a pixel drawn in `r` (its coordinates) that `over`, a
// picture of the same place, draws over too.
bool drawnUnder(const QImage &below, const QImage &over, const QRect &r) {
    constexpr int kSeen = 24;  // an antialiased fringe is not a drawing
    const QRect inside = r & below.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (qAlpha(below.pixel(x, y)) > kSeen && qAlpha(over.pixel(x, y)) > kSeen) return true;
    return false;
}

QString textOf(const QWidget *w) {
    if (auto *l = qobject_cast<const QLabel *>(w)) return l->text();
    if (auto *b = qobject_cast<const QAbstractButton *>(w)) return b->text();
    if (auto *e = qobject_cast<const QLineEdit *>(w)) return e->text().isEmpty() ? e->placeholderText() : e->displayText();
    if (auto *c = qobject_cast<const QComboBox *>(w)) return c->currentText();
    if (auto *s = qobject_cast<const QAbstractSpinBox *>(w)) return s->text();
    if (auto *g = qobject_cast<const QGroupBox *>(w)) return g->title();
    return {};
}

// `upper`, stacked above `lower`, against it: what of `lower` it draws over,
// or nothing.
QString coveredPart(const Placed &lower, const Placed &upper, const QHash<const QWidget *, QRectF> &inks) {
    const QRect both = lower.shown & upper.shown;
    if (both.width() < 2 || both.height() < 2) return {};  // a shared edge pixel: rounding
    if (upper.whole.contains(lower.shown)) return {};      // hidden whole, on purpose
    if (upper.widget->property(kLaidOverProperty).value<QObject *>() == lower.widget) return {};
    // lying on the other, its edges within the other's: only its text can be covered
    const bool lyingOn = lower.whole.contains(upper.shown);
    if (isPicture(upper.widget) && qobject_cast<QAbstractButton *>(lower.widget) && lower.whole.contains(upper.whole))
        return {};  // the button's own face
    // both images over `both`, in that rectangle's coordinates
    const QImage under = ownPixels(lower.widget, both.translated(-lower.whole.topLeft()));
    const QImage over = ownPixels(upper.widget, both.translated(-upper.whole.topLeft()));
    const QRectF ink = inks.value(lower.widget);
    if (!ink.isEmpty()) {
        const QRect inkHere = ink.toAlignedRect().translated(lower.whole.topLeft()) & both;
        // text over text is named by the text check
        const QRectF upperInk = inks.value(upper.widget).translated(upper.whole.topLeft() - lower.whole.topLeft());
        const bool textOverText = !(upperInk & ink).isEmpty();
        if (inkHere.width() >= 2 && inkHere.height() >= 2 && !textOverText &&
            drawnUnder(under, over, inkHere.translated(-both.topLeft())))
            return QStringLiteral("text \"%1\"").arg(textOf(lower.widget));
    }
    if (lyingOn) return {};
    // the band of two pixels along the lower widget's edges
    const QRect inner = lower.whole.adjusted(2, 2, -2, -2);
    for (const QRect &edge : {QRect(lower.whole.left(), lower.whole.top(), lower.whole.width(), 2),
                              QRect(lower.whole.left(), inner.bottom() + 1, lower.whole.width(), 2),
                              QRect(lower.whole.left(), lower.whole.top(), 2, lower.whole.height()),
                              QRect(inner.right() + 1, lower.whole.top(), 2, lower.whole.height())}) {
        const QRect here = edge & both;
        if (!here.isEmpty() && drawnUnder(under, over, here.translated(-both.topLeft())))
            return QStringLiteral("frame");
    }
    return {};
}

// Every pair of widgets in sight where one draws over part of the other's
// text or frame, compared under their nearest common parent.
void checkCovers(const QList<QWidget *> &widgets, const QHash<const QWidget *, QRectF> &inks,
                 QList<TextMisfit> &misfits) {
    for (QWidget *parent : widgets) {
        QList<QList<Placed>> subtrees;  // the children in stacking order, each with what it holds
        for (QObject *o : parent->children()) {
            auto *c = qobject_cast<QWidget *>(o);
            if (!c || c->isWindow() || !c->isVisible()) continue;
            QList<Placed> placed;
            collectPlaced(c, c->pos(), parent->rect(), placed);
            if (!placed.isEmpty()) subtrees.append(placed);
        }
        for (qsizetype i = 0; i < subtrees.size(); ++i)
            for (qsizetype j = i + 1; j < subtrees.size(); ++j)
                for (const Placed &lower : subtrees[i])
                    for (const Placed &upper : subtrees[j]) {
                        if (!lower.shown.intersects(upper.shown)) continue;
                        // out of sight under a third one (a splash over the pages)
                        const QRect lowerInWindow(lower.widget->mapTo(lower.widget->window(), QPoint(0, 0)) +
                                                      (lower.shown.topLeft() - lower.whole.topLeft()),
                                                  lower.shown.size());
                        if (coveredFromAbove(lower.widget, lowerInWindow, true)) continue;
                        const QString part = coveredPart(lower, upper, inks);
                        if (part.isEmpty()) continue;
                        misfits.append({whereIs(upper.widget), textOf(upper.widget),
                                        QStringLiteral("covers part of the %1 of %2")
                                            .arg(part, whereIs(lower.widget))});
                    }
    }
}

// ---- disabled controls

// The control as it is drawn now, children and effects included.
QImage picture(QWidget *w) { return w->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied); }

// Whether two pictures of a control differ where it draws: in at least one
// pixel of fifty of those drawn in either, by more than a rounding step.
// A faded or greyed control differs in nearly all of them (a greyed title
// alone in a few in a hundred); a hover or focus mark left over is no part
// of a disabled look and is too small to count.
bool looksDifferent(const QImage &a, const QImage &b) {
    constexpr int kStep = 12;
    qsizetype drawn = 0, differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (qAlpha(p) == 0 && qAlpha(q) == 0) continue;
            ++drawn;
            if (std::abs(qRed(p) - qRed(q)) > kStep || std::abs(qGreen(p) - qGreen(q)) > kStep ||
                std::abs(qBlue(p) - qBlue(q)) > kStep || std::abs(qAlpha(p) - qAlpha(q)) > kStep)
                ++differing;
        }
    return drawn == 0 || differing * 50 >= drawn;
}

// Each disabled control in sight drawn as it is and with it enabled: the
// same picture both times means it looks usable. A control inside another
// (a spin box's field) is drawn with the one around it; one that draws
// nothing either way has no look to change.
void checkDisabledLook(const QList<QWidget *> &widgets, QList<TextMisfit> &misfits) {
    for (QWidget *w : widgets) {
        if (w->isEnabled() || !wz::ui::isControl(w)) continue;
        bool inner = false;
        for (QWidget *p = w->parentWidget(); p && !inner; p = p->isWindow() ? nullptr : p->parentWidget())
            inner = wz::ui::isControl(p);
        if (inner) continue;
        // it and every parent disabled by itself, enabled for the picture
        QList<QWidget *> disabledBySelf;
        for (QWidget *p = w; p; p = p->isWindow() ? nullptr : p->parentWidget())
            if (p->testAttribute(Qt::WA_ForceDisabled)) disabledBySelf.prepend(p);
        const QImage off = picture(w);
        for (QWidget *p : disabledBySelf) p->setEnabled(true);
        const QImage on = picture(w);
        for (QWidget *p : disabledBySelf) p->setEnabled(false);
        if (!looksDifferent(off, on))
            misfits.append({whereIs(w), textOf(w), QStringLiteral("disabled but drawn as when enabled")});
    }
}

}  // namespace

QList<TextMisfit> textMisfits(QWidget *root, const TextFitOptions &options) {
    QList<TextMisfit> misfits;
    if (!root || !root->isVisible()) return misfits;
    QList<DrawnText> texts;
    QList<QWidget *> widgets = {root};
    widgets += root->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        if (!w->isVisible() || w->width() <= 0 || w->height() <= 0 || w->visibleRegion().isEmpty()) continue;
        if (w->window() != root->window()) continue;  // another window's widgets are walked with it
        if (auto *l = qobject_cast<QLabel *>(w)) addLabel(l, texts);
        else if (auto *e = qobject_cast<QLineEdit *>(w)) addLineEdit(e, texts);
        else if (auto *c = qobject_cast<QComboBox *>(w)) addComboBox(c, texts);
        else if (auto *b = qobject_cast<QAbstractButton *>(w)) addButton(b, texts);
        else if (auto *g = qobject_cast<QGroupBox *>(w)) addGroupBox(g, texts);
        if (auto *h = qobject_cast<QHeaderView *>(w)) checkHeader(h, misfits);
        else if (auto *v = qobject_cast<QAbstractItemView *>(w)) checkItemView(v, misfits);
    }
    QList<QPair<DrawnText, QRect>> shown;
    QHash<const QWidget *, QRectF> inks;
    for (const DrawnText &t : texts) check(t, misfits, shown, inks);
    if (options.overlaps) {
        for (int i = 0; i < shown.size(); ++i)
            for (int j = i + 1; j < shown.size(); ++j) {
                const QRect both = shown[i].second & shown[j].second;
                const QWidget *a = shown[i].first.widget, *b = shown[j].first.widget;
                // one control laid exactly over another shows one at a time
                const bool stacked = a->parentWidget() == b->parentWidget() && a->geometry() == b->geometry();
                if (both.width() < 2 || both.height() < 2 || related(a, b) || stacked) continue;
                misfits.append({whereIs(shown[j].first.widget), shown[j].first.text,
                                QStringLiteral("lies over \"%1\" (%2)")
                                    .arg(shown[i].first.text, describeWidget(shown[i].first.widget))});
            }
    }
    if (options.contrast) {
        const QImage picture = root->window()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (const auto &[t, inWindow] : shown)
            if (t.widget->isEnabled()) checkContrast(picture, t, inWindow, options.minContrast, misfits);
    }
    QList<QWidget *> inWindow;
    for (QWidget *w : widgets)
        if (w->isVisible() && w->window() == root->window()) inWindow.append(w);
    if (options.covers) checkCovers(inWindow, inks, misfits);
    // last: it changes the controls' state for a moment
    if (options.disabledLook) checkDisabledLook(inWindow, misfits);
    return misfits;
}

std::string describe(const QList<TextMisfit> &misfits) {
    QString out;
    for (const TextMisfit &m : misfits)
        out += QStringLiteral("  %1 \"%2\": %3\n").arg(m.where, m.text, m.problem);
    return out.toStdString();
}

}  // namespace wztest
